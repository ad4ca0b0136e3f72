#include "framework/corvan/ComponentTypes.h"

#include "framework/corvan/tests/CorvanTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace corvan_test;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

const CorvanComponent::Property kNamedProperties[] = {{"version", "unreleased", 0}, {nullptr, nullptr, 0}};

// Both children are named by type only.
const zt::ComponentDescriptor kByName{
    "TestByName", kNamedProperties, {}, {}, {{"first", nullptr, {}, nullptr, "TypesLeafA"},
                                             {"second", nullptr, {}, nullptr, "TypesLeafB"}},
    {}, false, "", nullptr,
};

const zt::ComponentDescriptor kOtherLeaf{"TypesOther", kNamedProperties, {}, {}, {}, {}, false, "", nullptr};

// A type name of this file alone, so tests in the process do not see each other's rows.
std::string unique(const char* name) { return std::string("ComponentTypesTest_") + name; }

std::string typeOf(zt::ComponentFactory* factory) {
    if (!factory)
        return "null";
    const zt::ComponentFactory::TargetEntry* own = factory->lookupTargetInfo("");
    std::string name = own ? own->targetInfo->targetName : "no entry";
    factory->release();
    return name;
}

TEST(ComponentTypes, FindsAFactoryByTypeNameOrByItsCreateFunctionName) {
    zt::registerComponentType(unique("Leaf"), zt::descriptorFactoryMaker(kLeaf));
    EXPECT_EQ(typeOf(zt::newComponentFactory(unique("Leaf"))), "TestLeaf");
    EXPECT_EQ(typeOf(zt::newComponentFactory(unique("Leaf") + "_ComponentFactoryClass_new")), "TestLeaf");

    struct Case {
        std::string name;
        const char* why;
    } unknown[] = {
        {unique("leaf"), "names are case-sensitive"},
        {unique("Lea"), "no prefix matching"},
        {"_ComponentFactoryClass_new", "the suffix alone names no type"},
        {"", "empty"},
    };
    for (const Case& c : unknown)
        EXPECT_EQ(zt::newComponentFactory(c.name), nullptr) << c.why;
}

TEST(ComponentTypes, TheRealFactoryReplacesAPlaceholderAndNeverTheOtherWayRound) {
    const std::string name = unique("Swapped");
    zt::registerPlaceholderType(name, zt::descriptorFactoryMaker(kOtherLeaf));
    EXPECT_TRUE(zt::isPlaceholderType(name));
    EXPECT_THAT(zt::placeholderTypeNames(), testing::Contains(name));
    EXPECT_EQ(typeOf(zt::newComponentFactory(name)), "TypesOther");

    zt::registerComponentType(name, zt::descriptorFactoryMaker(kLeaf));
    EXPECT_FALSE(zt::isPlaceholderType(name));
    EXPECT_THAT(zt::placeholderTypeNames(), testing::Not(testing::Contains(name)));
    EXPECT_EQ(typeOf(zt::newComponentFactory(name)), "TestLeaf");

    zt::registerPlaceholderType(name, zt::descriptorFactoryMaker(kOtherLeaf));
    EXPECT_EQ(typeOf(zt::newComponentFactory(name)), "TestLeaf") << "a late placeholder must not hide the real type";
    EXPECT_TRUE(zt::isComponentTypeRegistered(name));
    EXPECT_FALSE(zt::isComponentTypeRegistered(unique("Never")));
}

TEST(ComponentTypes, AChildNamedByTypeIsCreatedAndPublishedThroughTheRegisteredFactory) {
    eventLog().clear();
    zt::registerComponentType("TypesLeafA", zt::descriptorFactoryMaker(kLeaf));
    zt::registerPlaceholderType("TypesLeafB", zt::descriptorFactoryMaker(kOtherLeaf));
    auto top = instantiate(zt::descriptorFactory<kByName>(), "top");
    auto& composite = dynamic_cast<zt::DescriptorComponent&>(*top);
    ASSERT_NE(composite.child("first"), nullptr);
    ASSERT_NE(composite.child("second"), nullptr);
    EXPECT_EQ(composite.child("first")->getTypeName(), "Component__TestLeaf");
    EXPECT_EQ(composite.child("second")->getTypeName(), "Component__TypesOther");
    EXPECT_THAT(eventLog(), ElementsAre("construct:top.first"));

    zt::ComponentFactory* factory = zt::descriptorFactory<kByName>();
    std::vector<std::string> paths;
    for (uint32_t i = 0; i < factory->getNumberOfTargetInfos(); ++i)
        paths.push_back(factory->getTargetInfo(i)->instancePath);
    factory->release();
    EXPECT_THAT(paths, ElementsAre("", "first", "second"));
}

// A type nobody registered is a missing child: reported by name as a prior error, and the
// composite still stands.
const zt::ComponentDescriptor kUnknownChild{
    "TestUnknownChild", kNamedProperties, {}, {{"out", &zt::makePort<ValuePort>}},
    {{"gone", nullptr, {}, nullptr, "ComponentTypesTest_NobodyRegisteredThis"},
     {"kept", &zt::descriptorFactory<kLeaf>, {}}},
    {{"gone.out", "out"}}, false, "", nullptr,
};

TEST(ComponentTypes, AnUnregisteredChildTypeIsAPriorErrorNamingTheChild) {
    auto top = instantiate(zt::descriptorFactory<kUnknownChild>(), "top");
    Driver driver(*top);
    driver.control().init();
    driver.control().reset(0);
    std::vector<std::string> texts;
    for (const auto& [level, text] : driver.messages())
        texts.push_back(std::to_string(level) + " " + text);
    EXPECT_THAT(texts, testing::Contains(HasSubstr("could not create subcomponent 'gone'")));
    EXPECT_THAT(texts, testing::Contains("-2 Shutting down due to prior errors."));
    EXPECT_NE(dynamic_cast<zt::DescriptorComponent&>(*top).child("kept"), nullptr);
}

} // namespace
