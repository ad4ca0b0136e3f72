#include "framework/component/BracketTree.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using zt::BracketNode;

constexpr std::size_t npos = std::string::npos;

std::string shape(const BracketNode& node) {
  std::string out = node.name;
  if (node.children.empty()) return out;
  out += "(";
  for (std::size_t i = 0; i < node.children.size(); ++i)
    out += (i ? "," : "") + shape(*node.children[i]);
  return out + ")";
}

struct TreeCase {
  const char* text;
  const char* tree;      // the whole tree from the root
  const char* returned;  // name of the returned node
  bool balanced;         // the returned node is the root
  std::size_t trailing;
};

void PrintTo(const TreeCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class BracketTree : public ::testing::TestWithParam<TreeCase> {};

TEST_P(BracketTree, BuildsTheTreeAndReportsWhereItStopped) {
  const TreeCase& c = GetParam();
  const zt::BracketTreeResult result = zt::parseBracketTree(c.text);
  ASSERT_NE(result.root, nullptr);
  ASSERT_NE(result.node, nullptr);
  EXPECT_EQ(shape(*result.root), c.tree);
  EXPECT_EQ(result.node->name, c.returned);
  EXPECT_EQ(result.node->parent == nullptr, c.balanced);
  EXPECT_EQ(result.trailing, c.trailing);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BracketTree,
    ::testing::Values(TreeCase{"m(a, b(c))", "m(a,b(c))", "m", true, npos},
                      TreeCase{" x ", "x", "x", true, npos},
                      TreeCase{"m(a) x", "m(a)", "m", true, 5},
                      TreeCase{"m(a, b", "m(a,b)", "b", false, npos},
                      TreeCase{"a)", "a", "a", true, 1},
                      TreeCase{"a, b", "a", "a", true, 1},
                      // An open bracket after a closed one keeps the open node's name.
                      TreeCase{"m(a, b(c)", "m(a,b(c))", "b", false, npos},
                      TreeCase{"m(a, b(c) x", "m(a,b(c))", "b", false, 10},
                      TreeCase{"m(a(b) c)", "m(a(b))", "a", false, 7},
                      TreeCase{"m(a(b) c, d)", "m(a(b))", "a", false, 6}));

TEST(BracketTree, NodesKnowTheirSpans) {
  const auto result = zt::parseBracketTree("m(a, b(c))");
  const BracketNode& root = *result.root;
  const BracketNode& a = *root.children[0];
  const BracketNode& b = *root.children[1];
  const BracketNode& c = *b.children[0];
  EXPECT_EQ(root.start, 0u);
  EXPECT_EQ(root.end, npos);
  EXPECT_EQ(a.start, 2u);
  EXPECT_EQ(a.end, 3u);
  EXPECT_EQ(b.start, 4u);
  EXPECT_EQ(b.end, 9u);
  EXPECT_EQ(c.start, 7u);
  EXPECT_EQ(c.end, 8u);
  EXPECT_EQ(c.parent, &b);

  // A bracket that opens at the end of the text gives a child that starts nowhere.
  const auto open = zt::parseBracketTree("m(");
  EXPECT_EQ(open.node->start, npos);
  EXPECT_EQ(open.node->parent, open.root.get());
}

TEST(BracketTree, BlankTextGivesNoTree) {
  for (const char* text : {"", " \t\n"}) {
    const auto result = zt::parseBracketTree(text);
    EXPECT_EQ(result.root, nullptr);
    EXPECT_EQ(result.node, nullptr);
    EXPECT_EQ(result.trailing, npos);
  }
}

}  // namespace
