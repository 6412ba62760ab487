// Kept alone in its file: it needs the plug-in's DescribeEffects, and an archive member is linked
// only where it is used.

#include "AAX_Registration.h"

#include <exception>

#include "AAX_Exception.h"
#include "AAX_HostServices.h"
#include "AAX_VCollection.h"

AAX_Result AAXRegisterPlugin(IACFUnknown* /*host*/, IACFUnknown** outDefinition)
{
    // A null out-parameter is refused before anything is built, and nothing is written through it.
    if (!outDefinition) return AAX_ERROR_NULL_OBJECT;
    *outDefinition = nullptr;
    // Every exception stops here and becomes a result code, so none crosses into the host.
    try {
        AAX_VCollection collection;
        const AAX_Result result = DescribeEffects(&collection);
        // A failing result is thrown, so it is traced and then returned unchanged by the first
        // handler.
        if (result != AAX_SUCCESS) throw AAX::Exception::ResultError(result);
        *outDefinition = collection.AcquireDescription();
        return AAX_SUCCESS;
    } catch (const AAX::Exception::ResultError& e) {
        AAX_TRACE(AAX_eTracePriority_Critical, "AAXRegisterPlugin exception caught: %s", e.What());
        return e.Result();
    } catch (const AAX::Exception::Any& e) {
        AAX_TRACE(AAX_eTracePriority_Critical, "AAXRegisterPlugin exception caught: %s", e.What());
    } catch (const std::exception& e) {
        AAX_TRACE(AAX_eTracePriority_Critical, "AAXRegisterPlugin exception caught: %s", e.what());
    } catch (...) {
        AAX_TRACE(AAX_eTracePriority_Critical, "AAXRegisterPlugin exception caught: unknown");
    }
    // Only the three later handlers reach this line, and *outDefinition is still null.
    return AAX_ERROR_UNKNOWN_EXCEPTION;
}
