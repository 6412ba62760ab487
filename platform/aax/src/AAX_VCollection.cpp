/*
 * Builds the plug-in description that registration hands to the host. A reference-counted
 * AAX_CPluginDescription owns, through vectors of unique_ptr, every effect, component and
 * property-map record made through the collection or through another record. So the raw pointers
 * handed out stay valid while anyone holds the description. Every builder call first passes
 * through Check, which counts the call and returns the result injected for that operation; a
 * non-success result returns before anything changes. Calls that take a descriptor, component or
 * map accept only one found by address in the owner's own vectors. The collection holds one
 * reference from construction to destruction, and AcquireDescription adds one for its caller.
 */
#include "AAX_VCollection.h"

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CACFUnknown.h"

namespace {

using Operation = AAX_VCollection::Operation;

// The sign test comes first, so size_t(index) never wraps: -1 is refused rather than turning into
// a huge unsigned value.
template <typename T>
bool InRange(const std::vector<T>& v, int32_t index)
{
    return index >= 0 && size_t(index) < v.size();
}

}  // namespace

class AAX_CEffectRecord;
class AAX_CComponentRecord;
class AAX_CPropertyMapRecord;

// The host-side record of one registration. It owns every descriptor and map made through its
// collection, so all of them stay valid for as long as anyone holds the record.
class AAX_CPluginDescription final : public AAX_IPluginDescription, public CACFUnknown {
public:
    ACF_FORWARD_IACFUNKNOWN_TO_CACFUNKNOWN()

    int32_t NumPackageNames() const override { return int32_t(mPackageNames.size()); }
    // Out-of-range indices give null rather than failing.
    const char* PackageName(int32_t index) const override
    {
        return InRange(mPackageNames, index) ? mPackageNames[size_t(index)].c_str() : nullptr;
    }
    // Null until SetManufacturerName succeeds, so a name set to an empty string can still be told
    // apart from no name.
    const char* ManufacturerName() const override
    {
        return mHasManufacturerName ? mManufacturerName.c_str() : nullptr;
    }
    // Reports whether a version was set; version may be null to only test that.
    bool GetPackageVersion(uint32_t* version) const override
    {
        if (!mHasPackageVersion) return false;
        if (version) *version = mPackageVersion;
        return true;
    }
    int32_t NumEffects() const override { return int32_t(mEffects.size()); }
    // Indices follow the order of AddEffect, and the same record may appear under several IDs.
    const char* EffectID(int32_t index) const override
    {
        return InRange(mEffects, index) ? mEffects[size_t(index)].first.c_str() : nullptr;
    }
    // Effect reads only what AddEffect registered, while Descriptor reads every record made,
    // including ones never added as an effect.
    const AAX_IEffectDescriptor* Effect(int32_t index) const override;
    int32_t NumDescriptors() const override { return int32_t(mDescriptors.size()); }
    const AAX_IEffectDescriptor* Descriptor(int32_t index) const override;

    // Counts a call of op and gives the result injected for it (AAX_SUCCESS: go ahead).
    AAX_Result Check(Operation op)
    {
        // The count rises even when the injected result fails the call, and before any argument
        // check, so a call with a null argument still counts.
        ++mCalls[size_t(op)];
        return mInjected[size_t(op)];
    }
    // The result stays in place for every later call of op until it is injected again.
    void Inject(Operation op, AAX_Result result) { mInjected[size_t(op)] = result; }
    int32_t Calls(Operation op) const { return mCalls[size_t(op)]; }

    // Each Make appends to its owning vector and returns the raw pointer; unique_ptr keeps that
    // address fixed when the vector grows.
    AAX_CEffectRecord* MakeDescriptor();
    AAX_CComponentRecord* MakeComponent();
    AAX_CPropertyMapRecord* MakePropertyMap();
    // Each Find is a linear search by address, so a record from another description is never
    // found.
    AAX_CEffectRecord* FindDescriptor(const AAX_IEffectDescriptor* descriptor) const;
    AAX_CComponentRecord* FindComponent(const AAX_IComponentDescriptor* component) const;
    AAX_CPropertyMapRecord* FindPropertyMap(const AAX_IPropertyMap* map) const;

    // These fields are public because AAX_VCollection writes them directly.
    std::vector<std::string> mPackageNames;
    std::string mManufacturerName;
    bool mHasManufacturerName = false;
    uint32_t mPackageVersion = 0;
    bool mHasPackageVersion = false;
    // Pairs each effect ID with a record owned by mDescriptors; the pointer does not own it.
    std::vector<std::pair<std::string, AAX_CEffectRecord*>> mEffects;

protected:
    // Both IIDs give the same AAX_IPluginDescription pointer with a reference added; any other IID
    // goes to the base, and a null out-pointer is refused first.
    ACFRESULT InternalQueryInterface(const acfIID& iid, void** outInterface) override
    {
        if (!outInterface) return ACF_E_POINTER;
        if (iid == IID_IACFUnknown || iid == IID_AAX_IPluginDescription) {
            *outInterface = static_cast<AAX_IPluginDescription*>(this);
            InternalAddRef();
            return ACF_OK;
        }
        return CACFUnknown::InternalQueryInterface(iid, outInterface);
    }

private:
    // The records keep references to this description, and they are owned here, so they cannot
    // outlive it.
    std::vector<std::unique_ptr<AAX_CEffectRecord>> mDescriptors;
    std::vector<std::unique_ptr<AAX_CComponentRecord>> mComponents;
    std::vector<std::unique_ptr<AAX_CPropertyMapRecord>> mPropertyMaps;
    // Value-initialized to zero, which the callers' if (r) tests read as going ahead; mCalls also
    // starts at zero.
    std::array<AAX_Result, size_t(Operation::Count)> mInjected{};
    std::array<int32_t, size_t(Operation::Count)> mCalls{};
};

class AAX_CPropertyMapRecord final : public AAX_IPropertyMap {
public:
    explicit AAX_CPropertyMapRecord(AAX_CPluginDescription& owner) : mOwner(owner) {}
    ~AAX_CPropertyMapRecord() override = default;

    // An id already present has its value replaced in place, so the count is of distinct ids.
    // Adding A=1, B=2 and then A=3 leaves two properties, with A at index 0 holding 3.
    AAX_Result AddProperty(AAX_EProperty id, AAX_CPropertyValue value) override
    {
        if (const AAX_Result r = mOwner.Check(Operation::AddProperty)) return r;
        for (auto& p : mProperties)
            if (p.first == id) {
                p.second = value;
                return AAX_SUCCESS;
            }
        mProperties.emplace_back(id, value);
        return AAX_SUCCESS;
    }
    // value may be null to test only for presence.
    bool GetProperty(AAX_EProperty id, AAX_CPropertyValue* value) const override
    {
        for (const auto& p : mProperties)
            if (p.first == id) {
                if (value) *value = p.second;
                return true;
            }
        return false;
    }
    int32_t NumProperties() const override { return int32_t(mProperties.size()); }
    // Indices follow the order in which each id was first added.
    bool GetPropertyAt(int32_t index, AAX_EProperty* id, AAX_CPropertyValue* value) const override
    {
        if (!InRange(mProperties, index)) return false;
        if (id) *id = mProperties[size_t(index)].first;
        if (value) *value = mProperties[size_t(index)].second;
        return true;
    }

private:
    AAX_CPluginDescription& mOwner;
    std::vector<std::pair<AAX_EProperty, AAX_CPropertyValue>> mProperties;
};

class AAX_CComponentRecord final : public AAX_IComponentDescriptor {
public:
    explicit AAX_CComponentRecord(AAX_CPluginDescription& owner) : mOwner(owner) {}
    ~AAX_CComponentRecord() override = default;

    // An injected failure gives null rather than a result code; the map is owned by the
    // description, not by this component.
    AAX_IPropertyMap* NewPropertyMap() override
    {
        if (mOwner.Check(Operation::NewPropertyMap) != AAX_SUCCESS) return nullptr;
        return mOwner.MakePropertyMap();
    }
    // Only a count is kept; nothing names the inputs.
    AAX_Result AddSideChainIn() override
    {
        if (const AAX_Result r = mOwner.Check(Operation::AddSideChainIn)) return r;
        ++mSideChainInputs;
        return AAX_SUCCESS;
    }
    // The injected result is checked before the null name, and the name is copied.
    AAX_Result AddAuxOutputStem(AAX_EStemFormat format, const char* name) override
    {
        if (const AAX_Result r = mOwner.Check(Operation::AddAuxOutputStem)) return r;
        if (!name) return AAX_ERROR_NULL_OBJECT;
        mAuxOutputStems.emplace_back(format, name);
        return AAX_SUCCESS;
    }
    AAX_Result AddMIDINode(AAX_EMIDINodeType type, const char* name, uint32_t channelMask) override
    {
        if (const AAX_Result r = mOwner.Check(Operation::AddMIDINode)) return r;
        if (!name) return AAX_ERROR_NULL_OBJECT;
        mMIDINodes.push_back({type, name, channelMask});
        return AAX_SUCCESS;
    }
    // Checks run in order: injected result, then null proc, then ownership of the map. properties
    // may be null.
    AAX_Result AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties) override
    {
        if (const AAX_Result r = mOwner.Check(Operation::AddProcessProc_Native)) return r;
        if (!proc) return AAX_ERROR_NULL_OBJECT;
        // A map from elsewhere could die before the record that points at it.
        if (properties && !mOwner.FindPropertyMap(properties)) return AAX_ERROR_INVALID_ARGUMENT;
        // The map is stored by pointer; later AddProperty calls on it show through
        // ProcessProcProperties.
        mProcs.emplace_back(proc, properties);
        return AAX_SUCCESS;
    }

    int32_t NumSideChainInputs() const override { return mSideChainInputs; }
    int32_t NumAuxOutputStems() const override { return int32_t(mAuxOutputStems.size()); }
    const char* AuxOutputStemName(int32_t index) const override
    {
        return InRange(mAuxOutputStems, index) ? mAuxOutputStems[size_t(index)].second.c_str() : nullptr;
    }
    AAX_EStemFormat AuxOutputStemFormat(int32_t index) const override
    {
        // Out of range gives AAX_eStemFormat_None.
        return InRange(mAuxOutputStems, index) ? mAuxOutputStems[size_t(index)].first : AAX_eStemFormat_None;
    }
    int32_t NumMIDINodes() const override { return int32_t(mMIDINodes.size()); }
    // Any out-pointer may be null. The returned name points into this record and lives as long as
    // it.
    bool GetMIDINode(int32_t index, AAX_EMIDINodeType* type, const char** name,
                     uint32_t* channelMask) const override
    {
        if (!InRange(mMIDINodes, index)) return false;
        const MIDINode& node = mMIDINodes[size_t(index)];
        if (type) *type = node.type;
        if (name) *name = node.name.c_str();
        if (channelMask) *channelMask = node.channelMask;
        return true;
    }
    int32_t NumProcessProcs() const override { return int32_t(mProcs.size()); }
    AAX_CProcessProc ProcessProc(int32_t index) const override
    {
        return InRange(mProcs, index) ? mProcs[size_t(index)].first : nullptr;
    }
    const AAX_IPropertyMap* ProcessProcProperties(int32_t index) const override
    {
        return InRange(mProcs, index) ? mProcs[size_t(index)].second : nullptr;
    }

private:
    struct MIDINode {
        AAX_EMIDINodeType type;
        std::string name;
        uint32_t channelMask;
    };

    AAX_CPluginDescription& mOwner;
    int32_t mSideChainInputs = 0;
    std::vector<std::pair<AAX_EStemFormat, std::string>> mAuxOutputStems;
    std::vector<MIDINode> mMIDINodes;
    // Map pointers are not owned; FindPropertyMap ties them to this description's own maps.
    std::vector<std::pair<AAX_CProcessProc, const AAX_IPropertyMap*>> mProcs;
};

class AAX_CEffectRecord final : public AAX_IEffectDescriptor {
public:
    explicit AAX_CEffectRecord(AAX_CPluginDescription& owner) : mOwner(owner) {}
    ~AAX_CEffectRecord() override = default;

    // Names pile up in call order, and duplicates are kept.
    AAX_Result AddName(const char* name) override
    {
        if (const AAX_Result r = mOwner.Check(Operation::AddName)) return r;
        if (!name) return AAX_ERROR_NULL_OBJECT;
        mNames.emplace_back(name);
        return AAX_SUCCESS;
    }
    AAX_Result AddCategory(uint32_t categoryBits) override
    {
        if (const AAX_Result r = mOwner.Check(Operation::AddCategory)) return r;
        mCategories.push_back(categoryBits);
        return AAX_SUCCESS;
    }
    // The component is made but not attached; AddComponent attaches it.
    AAX_IComponentDescriptor* NewComponentDescriptor() override
    {
        if (mOwner.Check(Operation::NewComponentDescriptor) != AAX_SUCCESS) return nullptr;
        return mOwner.MakeComponent();
    }
    // Only components made through this description are accepted. The same one may be added twice,
    // or to several effects, since the description owns it.
    AAX_Result AddComponent(AAX_IComponentDescriptor* component) override
    {
        if (const AAX_Result r = mOwner.Check(Operation::AddComponent)) return r;
        if (!component) return AAX_ERROR_NULL_OBJECT;
        AAX_CComponentRecord* record = mOwner.FindComponent(component);
        if (!record) return AAX_ERROR_INVALID_ARGUMENT;
        mComponents.push_back(record);
        return AAX_SUCCESS;
    }
    // Pairs with the same id are all kept; FindProcPtr picks among them.
    AAX_Result AddProcPtr(void* proc, AAX_CProcPtrID id) override
    {
        if (const AAX_Result r = mOwner.Check(Operation::AddProcPtr)) return r;
        if (!proc) return AAX_ERROR_NULL_OBJECT;
        mProcs.emplace_back(proc, id);
        return AAX_SUCCESS;
    }

    int32_t NumNames() const override { return int32_t(mNames.size()); }
    const char* Name(int32_t index) const override
    {
        return InRange(mNames, index) ? mNames[size_t(index)].c_str() : nullptr;
    }
    int32_t NumCategories() const override { return int32_t(mCategories.size()); }
    uint32_t Category(int32_t index) const override
    {
        // Out of range gives 0, as ProcPtrID does.
        return InRange(mCategories, index) ? mCategories[size_t(index)] : 0;
    }
    int32_t NumComponents() const override { return int32_t(mComponents.size()); }
    const AAX_IComponentDescriptor* Component(int32_t index) const override
    {
        return InRange(mComponents, index) ? mComponents[size_t(index)] : nullptr;
    }
    int32_t NumProcPtrs() const override { return int32_t(mProcs.size()); }
    void* ProcPtr(int32_t index) const override
    {
        return InRange(mProcs, index) ? mProcs[size_t(index)].first : nullptr;
    }
    AAX_CProcPtrID ProcPtrID(int32_t index) const override
    {
        return InRange(mProcs, index) ? mProcs[size_t(index)].second : 0;
    }
    // Searches from the end, so the last pointer added for an id wins. After adding (p1, 5) and
    // (p2, 5), FindProcPtr(5) gives p2, while ProcPtr(0) still gives p1.
    void* FindProcPtr(AAX_CProcPtrID id) const override
    {
        for (auto p = mProcs.rbegin(); p != mProcs.rend(); ++p)
            if (p->second == id) return p->first;
        return nullptr;
    }

private:
    AAX_CPluginDescription& mOwner;
    std::vector<std::string> mNames;
    std::vector<uint32_t> mCategories;
    std::vector<const AAX_CComponentRecord*> mComponents;
    std::vector<std::pair<void*, AAX_CProcPtrID>> mProcs;
};

const AAX_IEffectDescriptor* AAX_CPluginDescription::Effect(int32_t index) const
{
    return InRange(mEffects, index) ? mEffects[size_t(index)].second : nullptr;
}

const AAX_IEffectDescriptor* AAX_CPluginDescription::Descriptor(int32_t index) const
{
    return InRange(mDescriptors, index) ? mDescriptors[size_t(index)].get() : nullptr;
}

// emplace_back returns the new element, so the record is stored before its address escapes.
AAX_CEffectRecord* AAX_CPluginDescription::MakeDescriptor()
{
    return mDescriptors.emplace_back(std::make_unique<AAX_CEffectRecord>(*this)).get();
}

AAX_CComponentRecord* AAX_CPluginDescription::MakeComponent()
{
    return mComponents.emplace_back(std::make_unique<AAX_CComponentRecord>(*this)).get();
}

AAX_CPropertyMapRecord* AAX_CPluginDescription::MakePropertyMap()
{
    return mPropertyMaps.emplace_back(std::make_unique<AAX_CPropertyMapRecord>(*this)).get();
}

// Compares addresses only, so a descriptor from another collection is not found and AddEffect
// answers AAX_ERROR_INVALID_ARGUMENT.
AAX_CEffectRecord* AAX_CPluginDescription::FindDescriptor(const AAX_IEffectDescriptor* descriptor) const
{
    for (const auto& d : mDescriptors)
        if (d.get() == descriptor) return d.get();
    return nullptr;
}

AAX_CComponentRecord* AAX_CPluginDescription::FindComponent(const AAX_IComponentDescriptor* component) const
{
    for (const auto& c : mComponents)
        if (c.get() == component) return c.get();
    return nullptr;
}

AAX_CPropertyMapRecord* AAX_CPluginDescription::FindPropertyMap(const AAX_IPropertyMap* map) const
{
    for (const auto& m : mPropertyMaps)
        if (m.get() == map) return m.get();
    return nullptr;
}

// The collection's own reference, given back in the destructor.
AAX_VCollection::AAX_VCollection() : mDescription(new AAX_CPluginDescription)
{
    mDescription->AddRef();
}

// Where AcquireDescription was called, the description survives this release for that holder.
AAX_VCollection::~AAX_VCollection() { mDescription->Release(); }

// An injected failure gives null, not a result code.
AAX_IEffectDescriptor* AAX_VCollection::NewDescriptor()
{
    if (mDescription->Check(Operation::NewDescriptor) != AAX_SUCCESS) return nullptr;
    return mDescription->MakeDescriptor();
}

// Duplicate effect IDs are not refused; each call appends one pair.
AAX_Result AAX_VCollection::AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor)
{
    if (const AAX_Result r = mDescription->Check(Operation::AddEffect)) return r;
    if (!effectID || !descriptor) return AAX_ERROR_NULL_OBJECT;
    AAX_CEffectRecord* record = mDescription->FindDescriptor(descriptor);
    if (!record) return AAX_ERROR_INVALID_ARGUMENT;
    mDescription->mEffects.emplace_back(effectID, record);
    return AAX_SUCCESS;
}

// A later call overwrites the name.
AAX_Result AAX_VCollection::SetManufacturerName(const char* name)
{
    if (const AAX_Result r = mDescription->Check(Operation::SetManufacturerName)) return r;
    if (!name) return AAX_ERROR_NULL_OBJECT;
    mDescription->mManufacturerName = name;
    mDescription->mHasManufacturerName = true;
    return AAX_SUCCESS;
}

AAX_Result AAX_VCollection::AddPackageName(const char* name)
{
    if (const AAX_Result r = mDescription->Check(Operation::AddPackageName)) return r;
    if (!name) return AAX_ERROR_NULL_OBJECT;
    mDescription->mPackageNames.emplace_back(name);
    return AAX_SUCCESS;
}

// Any value, 0 included, counts as set.
AAX_Result AAX_VCollection::SetPackageVersion(uint32_t version)
{
    if (const AAX_Result r = mDescription->Check(Operation::SetPackageVersion)) return r;
    mDescription->mPackageVersion = version;
    mDescription->mHasPackageVersion = true;
    return AAX_SUCCESS;
}

// No reference is added; the pointer is good only while the collection or another holder keeps the
// description.
const AAX_IPluginDescription* AAX_VCollection::Description() const { return mDescription; }

// Each call adds a reference the caller must release. The pointer is returned through the
// AAX_IPluginDescription base, the same one InternalQueryInterface gives.
IACFUnknown* AAX_VCollection::AcquireDescription()
{
    mDescription->AddRef();
    return static_cast<AAX_IPluginDescription*>(mDescription);
}

void AAX_VCollection::InjectFailure(Operation op, AAX_Result result) { mDescription->Inject(op, result); }

int32_t AAX_VCollection::Calls(Operation op) const { return mDescription->Calls(op); }
