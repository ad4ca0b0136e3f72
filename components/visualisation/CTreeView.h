// A scrollable tree of labels whose nodes open and close; rows are laid out as if every node were
// collapsed and move as nodes expand, collapse or scroll.
#pragma once

#include <memory>
#include <vector>

#include "components/visualisation/Widgets.h"

namespace visualisation {

struct CTreeViewNode {
  ~CTreeViewNode();
  int32_t row = 0;
  Clabel* label = nullptr;
  bool selected = false;
  bool expanded = false;
  int depth = 0;
  CTreeViewNode* parent = nullptr;
  std::vector<CTreeViewNode*> children;
  int openRows = 0;
};

class CTreeView : public Cui {
 public:
  CTreeView(VisRenderRegion* region, const char* rootText, int x, int y, int width, int height);
  ~CTreeView() override;
  CTreeView(const CTreeView&) = delete;
  CTreeView& operator=(const CTreeView&) = delete;

  Clabel* createChildLabel(Clabel* parentLabel, const char* text);
  Clabel* selectAt(int px, int py, bool* isSelection);
  bool pressScrollButton(int px, int py);
  void releaseScrollButtons();
  void scroll(bool down);
  bool isOnUpButton(int px, int py) const;
  bool isOnDownButton(int px, int py) const;
  Clabel* getRootLabel() const { return root ? root->label : nullptr; }
  int getVisibleRowCount() const;
  void redraw() override;

  CTreeViewNode* root = nullptr;
  CTreeViewNode* selected = nullptr;
  int nodeCount = 1;
  Cbutton* upButton = nullptr;
  Cbutton* downButton = nullptr;
  Clabel* scrollHint = nullptr;
  bool grabbed = false;

 private:
  CTreeViewNode* createNode(CTreeViewNode* parent, const char* text);
  CTreeViewNode* findNode(CTreeViewNode* node, const Clabel* label) const;
  CTreeViewNode* nodeAtY(CTreeViewNode* node, int py) const;
  void expand(CTreeViewNode* node);
  void collapse(CTreeViewNode* node);
  void shiftFollowingRows(CTreeViewNode* node, CTreeViewNode* pivot, int rows, bool& after);
  void moveRows(CTreeViewNode* node, int rows);
  void redrawNodes(CTreeViewNode* node);
  bool contentFits() const;
  bool scrollAllowed(bool down) const;
};

}  // namespace visualisation
