#pragma once

#include <string>
#include <typeinfo>

namespace zt {

// Names the dynamic class the way this system prints types: "class zt::Port".
std::string readableTypeName(const std::type_info& type);

// Root of components, ports and connectors. Nodes know their parent only; no child lists.
class Node {
public:
    Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    virtual ~Node() = default;

    virtual std::string getName() const = 0;
    virtual std::string getTypeName() const = 0;
    virtual Node* getParent() const = 0;
    virtual void setParent(Node* parent) = 0;
    virtual std::string getHierarchicalName() const = 0;
};

// Storage of the node operations over a chosen interface (Node, ComponentBase).
template <class Base>
class NodeImplWithBase : public Base {
public:
    explicit NodeImplWithBase(std::string name = std::string()) : name_(std::move(name)) {}

    std::string getName() const override { return name_; }
    Node* getParent() const override { return parent_; }
    void setParent(Node* parent) override { parent_ = parent; }
    std::string getHierarchicalName() const override {
        return parent_ ? parent_->getHierarchicalName() + "." + name_ : name_;
    }
    void setName(const std::string& name) { name_ = name; }

private:
    Node* parent_ = nullptr;
    std::string name_;
};

} // namespace zt
