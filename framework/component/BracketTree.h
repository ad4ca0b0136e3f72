#pragma once
// Reads a nested bracket expression such as "node(a, b(c, d))" into a tree of named nodes.
// It never reports: the caller tells an unbalanced text by the returned node having a parent.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace zt {

struct BracketNode {
  BracketNode* parent = nullptr;
  std::size_t start = 0;                // first character after the "(" or "," that opened it
  std::size_t end = std::string::npos;  // the "," or ")" that ended it; npos while open
  std::string name;                     // without blanks at either end
  std::vector<std::unique_ptr<BracketNode>> children;
};

struct BracketTreeResult {
  std::unique_ptr<BracketNode> root;  // owns the whole tree; null for an empty or blank text
  // The root when the brackets balance, else the node that was open when parsing stopped.
  BracketNode* node = nullptr;
  std::size_t trailing = std::string::npos;  // first character not parsed, or npos
};

BracketTreeResult parseBracketTree(const std::string& text);

}  // namespace zt
