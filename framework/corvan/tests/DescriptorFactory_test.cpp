#include "framework/corvan/DescriptorFactory.h"

#include "framework/corvan/tests/CorvanTestSupport.h"
#include "framework/debug/DoviBase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace corvan_test;
using testing::ElementsAre;
using Entry = zt::ComponentFactory::TargetEntry;

namespace {

const std::string kLongText(1500, 'x');

const CorvanComponent::Property kChildProperties[] = {
    {"version", "9.9", 0},
    {"description", kLongText.c_str(), 0},
    {"component_type", "Category", 0},
    {nullptr, nullptr, 0},
};

const zt::ComponentDescriptor kChild{
    "FactoryChild",
    kChildProperties,
    {
        {"diagnostics", vuruvi::DOVI_PARAM_INT, 0, 0, 4, "0", "Diagnostics"},
        {"size", vuruvi::DOVI_PARAM_INT, 16, 0, -1, "16", kLongText.c_str(), false, false},
        {"label", vuruvi::DOVI_PARAM_STRING, 0, 0, 0, "leaf", "Label"},
    },
    {},
    {},
    {},
};

// Fixes "size" and re-defaults "diagnostics" to 1 within 0..2.
const ParameterFilter kFixSize{
    {ParameterFilter::kFixed | 0x1000001d, "size", vuruvi::DOVI_PARAM_INT, "", 0, 0, -1, 4096, "4096"},
    {0x10000001, "diagnostics", vuruvi::DOVI_PARAM_INT, "Parent's diagnostics", 0, 0, 2, 1, "1"},
};
// Hides every parameter of the child.
const ParameterFilter kHideAll{
    {ParameterFilter::kFixed | 0x10000001, "diagnostics", vuruvi::DOVI_PARAM_INT, "", 0, 0, 4, 0, "0"},
    {ParameterFilter::kBound | 0x1000001d, "size", vuruvi::DOVI_PARAM_INT, "", 0, 0, -1, 0, "0"},
    {ParameterFilter::kFixed | 0x10000097, "label", vuruvi::DOVI_PARAM_STRING, "", 0, 0, 0, 0, "x"},
};
const ParameterFilter kNoRules;

// Counts how often a list is built.
int gChildBuilds = 0;
class CountingFactory : public zt::DescriptorComponentFactory {
public:
    CountingFactory() : zt::DescriptorComponentFactory(kChild) {}

protected:
    void buildTargetInfos() override {
        ++gChildBuilds;
        zt::DescriptorComponentFactory::buildTargetInfos();
    }
};
zt::ComponentFactory* countingChild() { return new CountingFactory; }

const zt::ComponentDescriptor kParent{
    "FactoryParent",
    nullptr,
    {},
    {},
    {
        {"fixed", &countingChild, {{"size", "4096", nullptr}}, &kFixSize},
        {"plain", &countingChild, {}, &kNoRules},
        {"hidden", &countingChild, {}, &kHideAll},
        {"bare", &zt::descriptorFactory<kChild>, {}},
    },
    {},
};

const zt::ComponentDescriptor kGrandParent{
    "FactoryGrandParent", nullptr, {}, {}, {{"p", &zt::descriptorFactory<kParent>, {}}}, {},
};

std::vector<std::string> paths(zt::ComponentFactory& factory) {
    std::vector<std::string> result;
    for (uint32_t i = 0; i < factory.getNumberOfTargetInfos(); ++i)
        result.push_back(factory.getTargetInfo(i)->instancePath);
    return result;
}

std::vector<std::string> names(const Entry& entry) {
    std::vector<std::string> result;
    for (uint32_t i = 0; i < entry.parameterCount; ++i)
        result.emplace_back(entry.parameterInfos[i].name);
    return result;
}

struct Released {
    void operator()(zt::ComponentFactory* factory) const { factory->release(); }
};
using Factory = std::unique_ptr<zt::ComponentFactory, Released>;

TEST(DescriptorFactory, ListIsBuiltOnFirstQueryNeverByInstantiate) {
    gChildBuilds = 0;
    auto top = instantiate(zt::descriptorFactory<kParent>(), "top");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(gChildBuilds, 0) << "creating components builds no list, the components' own included";

    using Query = void (*)(zt::DescriptorComponentFactory&);
    const Query queries[] = {
        [](zt::DescriptorComponentFactory& f) { f.getNumberOfTargetInfos(); },
        [](zt::DescriptorComponentFactory& f) { f.lookupTargetInfo("nowhere"); },
        [](zt::DescriptorComponentFactory& f) { f.getTargetInfo(7); },
        [](zt::DescriptorComponentFactory& f) {
            zt::DescriptorComponentFactory child(kChild);
            f.addSubcomponent(child, "extra", true);
        },
        [](zt::DescriptorComponentFactory& f) {
            zt::DescriptorComponentFactory child(kChild);
            f.addFilteredSubcomponent(child, "extra", true, kFixSize);
        },
    };
    for (Query query : queries) {
        zt::DescriptorComponentFactory factory(kParent);
        gChildBuilds = 0;
        query(factory);
        EXPECT_EQ(gChildBuilds, 3) << "the three counting children were walked once";
        EXPECT_EQ(factory.getTargetInfo(0)->instancePath, "") << "the own entry stays first";
        EXPECT_STREQ(factory.getTargetInfo(0)->targetInfo->targetName, "FactoryParent");
    }
}

TEST(DescriptorFactory, EntriesFollowChildOrderDepthFirstWithExactLookupsAndUnsignedIndices) {
    Factory factory(zt::descriptorFactory<kGrandParent>());
    EXPECT_THAT(paths(*factory), ElementsAre("", "p", "p.fixed", "p.plain", "p.hidden", "p.bare"));
    EXPECT_EQ(factory->lookupTargetInfo(""), factory->getTargetInfo(0));
    EXPECT_EQ(factory->lookupTargetInfo("p.plain"), factory->getTargetInfo(3));
    for (const char* miss : {"P", "p.", "p.PLAIN", "p.plai", "p.plain.x", "plain", " p"})
        EXPECT_EQ(factory->lookupTargetInfo(miss), nullptr) << miss;
    for (uint32_t index : {6u, 7u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu})
        EXPECT_EQ(factory->getTargetInfo(index), nullptr) << index;
}

TEST(DescriptorFactory, OwnEntryDescribesTheTypeAndEndsItsTableWithTheClosingRecord) {
    Factory factory(zt::descriptorFactory<kChild>());
    const Entry& own = *factory->getTargetInfo(0);
    EXPECT_EQ(&own.parameterInfos[0], &zt::DescriptorComponentFactory::ownEntry(kChild).parameterInfos[0])
        << "one table per process";
    const vuruvi::DoviTargetInfo_t& target = *own.targetInfo;
    EXPECT_EQ(target.id, 0u);
    EXPECT_STREQ(target.targetName, "FactoryChild");
    EXPECT_STREQ(target.instanceName, "");
    EXPECT_STREQ(target.version, "9.9");
    EXPECT_STREQ(target.componentType, "Category");
    EXPECT_EQ(std::strlen(target.description), 1023u) << "texts are cut at 1023 characters";
    EXPECT_EQ(target.numberOfParameters, 3u);
    ASSERT_EQ(own.parameterCount, 3u);
    EXPECT_EQ(own.parameterInfos[0].id, 0x10000001u);
    EXPECT_EQ(std::strlen(own.parameterInfos[1].description), 1023u);

    const vuruvi::DoviParameterInfo_t& closing = own.parameterInfos[3];
    EXPECT_EQ(closing.id, 0u);
    EXPECT_STREQ(closing.name, "");
    EXPECT_EQ(closing.dataType, vuruvi::DOVI_PARAM_BOOL);
    EXPECT_STREQ(closing.description, "");
    EXPECT_EQ(closing.isRunTime, 1u);
    EXPECT_EQ(closing.minValue, 0);
    EXPECT_EQ(closing.maxValue, -1) << "all 64 bits set";
    EXPECT_EQ(closing.defaultValue, 0);
    EXPECT_STREQ(closing.defaultString, "0");

    // A type without parameters still has its closing record.
    const zt::ComponentDescriptor& none = kGrandParent;
    const Entry& empty = zt::DescriptorComponentFactory::ownEntry(none);
    EXPECT_EQ(empty.parameterCount, 0u);
    ASSERT_NE(empty.parameterInfos, nullptr);
    EXPECT_EQ(empty.parameterInfos[0].maxValue, -1);
}

TEST(DescriptorFactory, FiltersRewriteChildEntriesAndAnEmptyFilterSharesThem) {
    Factory factory(zt::descriptorFactory<kParent>());
    const Entry& child = zt::DescriptorComponentFactory::ownEntry(kChild);

    const Entry* fixed = factory->lookupTargetInfo("fixed");
    ASSERT_NE(fixed, nullptr);
    EXPECT_THAT(names(*fixed), ElementsAre("diagnostics", "label")) << "a fixed parameter is not published";
    EXPECT_EQ(fixed->targetInfo->numberOfParameters, 2u);
    EXPECT_STREQ(fixed->targetInfo->targetName, "FactoryChild");
    EXPECT_NE(fixed->targetInfo, child.targetInfo) << "the count differs, so the description is a copy";
    const vuruvi::DoviParameterInfo_t& diagnostics = fixed->parameterInfos[0];
    EXPECT_EQ(diagnostics.id, 0x10000001u);
    EXPECT_EQ(diagnostics.maxValue, 2);
    EXPECT_EQ(diagnostics.defaultValue, 1);
    EXPECT_STREQ(diagnostics.description, "Parent's diagnostics");

    for (const char* shared : {"plain", "bare"}) {
        const Entry* entry = factory->lookupTargetInfo(shared);
        ASSERT_NE(entry, nullptr) << shared;
        EXPECT_EQ(entry->targetInfo, child.targetInfo) << shared;
        EXPECT_EQ(entry->parameterInfos, child.parameterInfos) << shared;
        EXPECT_EQ(entry->parameterCount, 3u) << shared;
    }

    const Entry* hidden = factory->lookupTargetInfo("hidden");
    ASSERT_NE(hidden, nullptr) << "an entry whose parameters are all hidden is still published";
    EXPECT_EQ(hidden->parameterCount, 0u);
    EXPECT_EQ(hidden->parameterInfos, nullptr);
    EXPECT_EQ(hidden->targetInfo->numberOfParameters, 0u);
}

TEST(DescriptorFactory, FilteredCopiesAreMadeOncePerProcessAndOutliveTheirMaker) {
    Factory first(zt::descriptorFactory<kGrandParent>());
    const Entry* fixed = first->lookupTargetInfo("p.fixed");
    ASSERT_NE(fixed, nullptr);
    const vuruvi::DoviTargetInfo_t* description = fixed->targetInfo;
    const vuruvi::DoviParameterInfo_t* parameters = fixed->parameterInfos;
    const zt::FilteredCopyCounts made = zt::filteredCopyCounts();
    first.reset();

    EXPECT_STREQ(description->targetName, "FactoryChild") << "still readable after the maker's release";
    EXPECT_STREQ(parameters[1].name, "label");

    Factory second(zt::descriptorFactory<kParent>());
    Factory third(zt::descriptorFactory<kGrandParent>());
    EXPECT_EQ(second->lookupTargetInfo("fixed")->targetInfo, description) << "another factory shares the copy";
    EXPECT_EQ(third->lookupTargetInfo("p.fixed")->parameterInfos, parameters);
    const zt::FilteredCopyCounts after = zt::filteredCopyCounts();
    EXPECT_EQ(after.descriptions, made.descriptions);
    EXPECT_EQ(after.parameterArrays, made.parameterArrays);

    // A filter with the same rules at another address shares them too.
    const ParameterFilter sameRules{
        {ParameterFilter::kFixed | 0x1000001d, "size", vuruvi::DOVI_PARAM_INT, "", 0, 0, -1, 4096, "4096"},
        {0x10000001, "diagnostics", vuruvi::DOVI_PARAM_INT, "Parent's diagnostics", 0, 0, 2, 1, "1"},
    };
    zt::DescriptorComponentFactory parent(kGrandParent);
    CountingFactory child;
    parent.addFilteredSubcomponent(child, "again", false, sameRules);
    EXPECT_EQ(parent.lookupTargetInfo("again"), nullptr) << "the own entry is left out when asked";
    EXPECT_EQ(zt::filteredCopyCounts().descriptions, made.descriptions);
}

TEST(DescriptorFactory, ReleaseDeletesTheFactory) {
    static int destroyed;
    struct Watched : zt::DescriptorComponentFactory {
        Watched() : zt::DescriptorComponentFactory(kChild) {}
        ~Watched() override { ++destroyed; }
    };
    destroyed = 0;
    auto* factory = new Watched;
    factory->getNumberOfTargetInfos();
    factory->release();
    EXPECT_EQ(destroyed, 1);
}

TEST(DescriptorFactory, ComponentTakesItsDefinitionsFromItsFactorysOwnEntry) {
    auto component = instantiate(zt::descriptorFactory<kLeaf>(), "leaf");
    Driver driver(*component);
    driver.control().configure(zt::Params());
    zt::DoviInterfaceMap map;
    driver.control().populateDoviMap(map, "");
    auto* adaptor = dynamic_cast<zt::DoviBase*>(map["leaf"]);
    ASSERT_NE(adaptor, nullptr);
    const Entry& own = zt::DescriptorComponentFactory::ownEntry(kLeaf);
    vuruvi::DoviParameterInfo_t infos[8];
    uint32_t count = 0;
    ASSERT_EQ(adaptor->DoviGetParameters(0, 8, &count, infos), vuruvi::DOVI_STATUS_OK);
    ASSERT_EQ(count, own.parameterCount) << "the closing record is not a parameter";
    for (uint32_t i = 0; i < count; ++i) {
        const vuruvi::DoviParameterInfo_t& expected = own.parameterInfos[i];
        EXPECT_EQ(infos[i].id, expected.id) << i;
        EXPECT_STREQ(infos[i].name, expected.name) << i;
        EXPECT_EQ(infos[i].dataType, expected.dataType) << i;
        EXPECT_EQ(infos[i].maxValue, expected.maxValue) << i;
        EXPECT_STREQ(infos[i].defaultString, expected.defaultString) << i;
    }
    driver.control().terminate();
}

} // namespace
