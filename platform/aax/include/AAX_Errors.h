#pragma once

// AAX result codes. Results are signed 32-bit values: AAX_SUCCESS is 0, errors are negative.
// A description combines several results by bitwise OR, so a failed result need not be one code.

#include <cstdint>

using AAX_Result = int32_t;

enum AAX_EError : int32_t {
    AAX_SUCCESS = 0,

    AAX_ERROR_NULL_OBJECT = -20004,
    AAX_ERROR_INVALID_CHUNK_INDEX = -20006,
    AAX_ERROR_INVALID_CHUNK_ID = -20007,
    AAX_ERROR_UNKNOWN_EXCEPTION = -20042,

    AAX_ERROR_INVALID_PARAMETER_ID = -20100,     // no host parameter has that identifier
    AAX_ERROR_INVALID_PARAMETER_INDEX = -20101,  // index outside 0 .. number of parameters - 1
    AAX_ERROR_INCORRECT_CHUNK_SIZE = -20102,     // a chunk record with too little room, or a chunk too short to restore
    AAX_ERROR_INVALID_ARGUMENT = -20103,         // a value or object the call cannot take
    AAX_ERROR_MALFORMED_CHUNK = -20104,          // a chunk whose contents the instance cannot take
};

// The code's name, or null for a value that is not one code.
constexpr const char* AAX_ResultName(AAX_Result result)
{
    switch (result) {
    case AAX_SUCCESS: return "AAX_SUCCESS";
    case AAX_ERROR_NULL_OBJECT: return "AAX_ERROR_NULL_OBJECT";
    case AAX_ERROR_INVALID_CHUNK_INDEX: return "AAX_ERROR_INVALID_CHUNK_INDEX";
    case AAX_ERROR_INVALID_CHUNK_ID: return "AAX_ERROR_INVALID_CHUNK_ID";
    case AAX_ERROR_UNKNOWN_EXCEPTION: return "AAX_ERROR_UNKNOWN_EXCEPTION";
    case AAX_ERROR_INVALID_PARAMETER_ID: return "AAX_ERROR_INVALID_PARAMETER_ID";
    case AAX_ERROR_INVALID_PARAMETER_INDEX: return "AAX_ERROR_INVALID_PARAMETER_INDEX";
    case AAX_ERROR_INCORRECT_CHUNK_SIZE: return "AAX_ERROR_INCORRECT_CHUNK_SIZE";
    case AAX_ERROR_INVALID_ARGUMENT: return "AAX_ERROR_INVALID_ARGUMENT";
    case AAX_ERROR_MALFORMED_CHUNK: return "AAX_ERROR_MALFORMED_CHUNK";
    default: return nullptr;
    }
}
