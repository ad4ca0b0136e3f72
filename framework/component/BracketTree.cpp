#include "framework/component/BracketTree.h"

#include "framework/component/NumberParsing.h"
#include "framework/component/StringUtils.h"

namespace zt {
namespace {

std::string trimmed(std::string piece) {
  trimBlanks(piece);
  return piece;
}

std::size_t firstNonBlank(const std::string& text, std::size_t from, std::size_t to) {
  const std::size_t i = skipBlanks(text, from, to);
  return i >= to ? std::string::npos : i;
}

}  // namespace

BracketTreeResult parseBracketTree(const std::string& text) {
  BracketTreeResult result;
  if (firstNonBlank(text, 0, text.size()) == std::string::npos) return result;

  std::vector<std::string> pieces;
  splitAtAny(text, ",()", false, pieces);

  result.root = std::make_unique<BracketNode>();
  BracketNode* current = result.root.get();
  auto stop = [&](BracketNode* node, std::size_t trailing) {
    result.node = node;
    result.trailing = trailing;
    return std::move(result);
  };
  auto openChild = [&](BracketNode* parent, std::size_t delimiter) {
    auto child = std::make_unique<BracketNode>();
    child->parent = parent;
    child->start = delimiter + 1 < text.size() ? delimiter + 1 : std::string::npos;
    parent->children.push_back(std::move(child));
    return parent->children.back().get();
  };

  bool afterClose = false;
  std::size_t pieceStart = 0;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const std::string& piece = pieces[k];
    const std::size_t b = pieceStart + piece.size();
    pieceStart = b + 1;
    const std::size_t contentAt = firstNonBlank(text, b - piece.size(), b);

    if (k + 1 == pieces.size()) {
      // After a ")" the rest is not a name: keep the node's name and report what follows.
      if (!afterClose) current->name = trimmed(piece);
      current->end = std::string::npos;
      return stop(current, afterClose ? contentAt : std::string::npos);
    }

    switch (text[b]) {
      case '(':
        current->name = trimmed(piece);
        current = openChild(current, b);
        afterClose = false;
        break;
      case ')':
        if (!afterClose)
          current->name = trimmed(piece);
        else if (contentAt != std::string::npos)
          return stop(current, contentAt);
        current->end = b;
        if (current == result.root.get()) return stop(current, b);
        current = current->parent;
        if (current == result.root.get()) {
          current->end = std::string::npos;
          return stop(current, firstNonBlank(text, b + 1, text.size()));
        }
        afterClose = true;
        break;
      default:  // ','
        if (!afterClose)
          current->name = trimmed(piece);
        else if (contentAt != std::string::npos)
          return stop(current, b - piece.size());
        current->end = b;
        if (current == result.root.get()) return stop(current, b);
        current = openChild(current->parent, b);
        afterClose = false;
        break;
    }
  }
  return stop(current, std::string::npos);  // not reached: the last piece ends the loop
}

}  // namespace zt
