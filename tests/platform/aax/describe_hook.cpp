/*
 * Routes the library's DescribeEffects call to whatever the current test installed.
 */
#include "AAX_Registration.h"
#include "aax_test_host.h"

std::function<AAX_Result(AAX_ICollection*)> gDescribeEffects;

AAX_Result DescribeEffects(AAX_ICollection* collection)
{
    return gDescribeEffects ? gDescribeEffects(collection) : AAX_SUCCESS;
}
