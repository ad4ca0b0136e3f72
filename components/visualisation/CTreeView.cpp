#include "components/visualisation/CTreeView.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace visualisation {

namespace {
constexpr int kRowHeight = 14;
constexpr int kIndent = 18;
constexpr RGB kSelectedBackground{0, 10, 250};
constexpr RGB kHintText{200, 200, 200};
constexpr RGB kHintBackground{200, 10, 10};
constexpr unsigned kScrollButtonScheme = 3;  // lit 0,255,0; unlit 0,63,0

bool inside(const Cbutton* button, int px, int py) {
  return button && px >= button->x && px <= button->x + button->width && py >= button->y &&
         py <= button->y + button->height;
}
}  // namespace

CTreeViewNode::~CTreeViewNode() {
  delete label;
  for (CTreeViewNode* child : children) delete child;
}

CTreeView::CTreeView(VisRenderRegion* r, const char* rootText, int px, int py, int w, int h) : Cui(r) {
  x = px, y = py, width = w, height = h;
  root = createNode(nullptr, rootText);
}

CTreeView::~CTreeView() {
  delete root;
  delete upButton;
  delete downButton;
  delete scrollHint;
}

CTreeViewNode* CTreeView::createNode(CTreeViewNode* parent, const char* text) {
  auto* node = new CTreeViewNode;
  node->parent = parent;
  if (parent) {
    node->depth = parent->depth + 1;
    node->row = parent->row + static_cast<int>(parent->children.size()) + 1;
  }
  std::string shown = ". " + std::string(text ? text : "");
  node->label = new Clabel(region, shown.c_str(), x + kIndent * node->depth, y + kRowHeight * node->row);
  return node;
}

CTreeViewNode* CTreeView::findNode(CTreeViewNode* node, const Clabel* label) const {
  if (node->label == label) return node;
  for (CTreeViewNode* child : node->children) {
    if (CTreeViewNode* found = findNode(child, label)) return found;
  }
  return nullptr;
}

Clabel* CTreeView::createChildLabel(Clabel* parentLabel, const char* text) {
  CTreeViewNode* parent = parentLabel && root ? findNode(root, parentLabel) : nullptr;
  if (!parent) {
    std::fprintf(stderr,
                 "Error: In CTreeView::createChildLabel(). Parent label not found. Could not create child label "
                 "'%s' in the treeView!\n",
                 text ? text : "");
    return nullptr;
  }
  ++nodeCount;
  CTreeViewNode* node = createNode(parent, text);
  if (parent->children.empty() && parent->label->length > 0) parent->label->setLabelChar(0, '+');
  parent->children.push_back(node);
  return node->label;
}

void CTreeView::moveRows(CTreeViewNode* node, int rows) {
  node->row += rows;
  node->label->y += rows * kRowHeight;
}

void CTreeView::shiftFollowingRows(CTreeViewNode* node, CTreeViewNode* pivot, int rows, bool& after) {
  for (CTreeViewNode* child : node->children) {
    if (after) moveRows(child, rows);
    if (child == pivot) {
      after = !after;
      continue;
    }
    shiftFollowingRows(child, pivot, rows, after);
  }
}

static int subtreeRows(const CTreeViewNode* node) {
  int rows = static_cast<int>(node->children.size());
  for (const CTreeViewNode* child : node->children) rows += child->openRows;
  return rows;
}

void CTreeView::expand(CTreeViewNode* node) {
  if (node->children.empty() || node->expanded) return;
  int rows = subtreeRows(node);
  for (CTreeViewNode* n = node; n; n = n->parent) n->openRows += rows;
  bool after = false;
  shiftFollowingRows(root, node, rows, after);
  node->label->setLabelChar(0, '-');
  node->expanded = true;
}

void CTreeView::collapse(CTreeViewNode* node) {
  if (node->children.empty() || !node->expanded) return;
  int rows = subtreeRows(node);
  if (node->openRows < rows) return;
  for (CTreeViewNode* n = node; n; n = n->parent) n->openRows -= rows;
  bool after = false;
  shiftFollowingRows(root, node, -rows, after);
  node->label->setLabelChar(0, '+');
  node->expanded = false;
}

CTreeViewNode* CTreeView::nodeAtY(CTreeViewNode* node, int py) const {
  if (node->label->y <= py && py < node->label->y + 15) return node;
  if (!node->expanded) return nullptr;
  for (CTreeViewNode* child : node->children) {
    if (CTreeViewNode* found = nodeAtY(child, py)) return found;
  }
  return nullptr;
}

Clabel* CTreeView::selectAt(int px, int py, bool* isSelection) {
  if (!root || px > width || py > height || static_cast<unsigned>(py) > static_cast<unsigned>(nodeCount) * 15u) {
    return nullptr;
  }
  if (isOnUpButton(px, py) || isOnDownButton(px, py)) return nullptr;
  CTreeViewNode* node = nodeAtY(root, py);
  if (!node) return nullptr;
  if (!node->children.empty() && node->label->x < px && px <= node->label->x + 12) {
    if (isSelection) *isSelection = false;
    if (node->expanded) {
      collapse(node);
    } else {
      expand(node);
    }
    return node->label;
  }
  if (isSelection) *isSelection = true;
  if (node->selected) return node->label;
  if (selected) {
    selected->selected = false;
    selected->label->background = region->mapRGB(0, 0, 0);
  }
  node->label->background = map(kSelectedBackground);
  node->selected = true;
  selected = node;
  return node->label;
}

int CTreeView::getVisibleRowCount() const { return root ? root->openRows - std::abs(root->row) + 1 : 0; }

bool CTreeView::contentFits() const {
  return root->openRows * root->label->height <= height && root->label->y >= y;
}

bool CTreeView::scrollAllowed(bool down) const {
  if (!root) return false;
  return down ? root->label->y < y : getVisibleRowCount() * root->label->height >= height;
}

static void moveAll(CTreeViewNode* node, int rows) {
  node->row += rows;
  node->label->y += rows * node->label->height;
  for (CTreeViewNode* child : node->children) moveAll(child, rows);
}

void CTreeView::scroll(bool down) {
  if (scrollAllowed(down)) moveAll(root, down ? 1 : -1);
}

bool CTreeView::isOnUpButton(int px, int py) const { return inside(upButton, px, py); }
bool CTreeView::isOnDownButton(int px, int py) const { return inside(downButton, px, py); }

bool CTreeView::pressScrollButton(int px, int py) {
  for (bool up : {true, false}) {
    Cbutton* button = up ? upButton : downButton;
    if (!inside(button, px, py)) continue;
    button->setState(true);
    scroll(up);
    return true;
  }
  return false;
}

void CTreeView::releaseScrollButtons() {
  for (Cbutton* button : {upButton, downButton}) {
    if (button && (!button->drawn || button->state)) {
      button->state = false;
      button->redraw();
    }
  }
}

void CTreeView::redrawNodes(CTreeViewNode* node) {
  if (y <= node->label->y && node->label->y < y + height) node->label->redraw();
  if (!node->expanded) return;
  for (CTreeViewNode* child : node->children) redrawNodes(child);
}

void CTreeView::redraw() {
  if (!root) return;
  if (contentFits()) {
    delete upButton;
    delete downButton;
    delete scrollHint;
    upButton = downButton = nullptr;
    scrollHint = nullptr;
  } else {
    if (scrollHint) {
      delete scrollHint;
      scrollHint = nullptr;
    } else if (!upButton && !downButton) {
      scrollHint = new Clabel(region, "GRAB TO SCROLL", 6, height / 2);
      scrollHint->foreground = map(kHintText);
      scrollHint->background = map(kHintBackground);
    }
    if (!upButton) upButton = new Cbutton(region, width - 30, 6, 20, 10, false, kScrollButtonScheme);
    if (!downButton) downButton = new Cbutton(region, width - 30, height - 16, 20, 10, false, kScrollButtonScheme);
    upButton->redraw();
    downButton->redraw();
  }
  redrawNodes(root);
  if (scrollHint) scrollHint->redraw();
  drawn = true;
}

}  // namespace visualisation
