#pragma once
// One template makes the port class, the abstract protocol and its implementation object of
// every generated protocol from the protocol's descriptor (see ProtocolCatalogue.h):
//   GeneratedPort<P>     the port: one typed connector per behaviour, in behaviour order,
//                        then the implementation object;
//   Protocol<P>          the behaviours as pure virtual operations, operation k for behaviour k;
//   Implementation<P>    operation k calls connector k's cached target, with no unbound test.

#include "framework/component/Connector.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace glue {

enum class Side { Master, Slave, Peer };

// The connector kind of a behaviour; the descriptor names each behaviour's kind with these.
template <class Signature>
using Master = zt::MasterConnector<Signature>;
template <class Signature>
using Slave = zt::SlaveConnector<Signature>;
template <class Signature>
using Peer = zt::PeerConnector<Signature>;

template <class Connector>
struct ConnectorTraits;
template <class S>
struct ConnectorTraits<zt::MasterConnector<S>> {
    using Signature = S;
    static constexpr Side side = Side::Master;
};
template <class S>
struct ConnectorTraits<zt::SlaveConnector<S>> {
    using Signature = S;
    static constexpr Side side = Side::Slave;
};
template <class S>
struct ConnectorTraits<zt::PeerConnector<S>> {
    using Signature = S;
    static constexpr Side side = Side::Peer;
};

// Default bindings a descriptor may declare, used while nothing else is reachable.
// Behaviour At does nothing.
template <size_t At>
struct NothingDefault {};
// Behaviour From calls the port's own behaviour To with its arguments followed by zeros.
template <size_t From, size_t To>
struct ForwardDefault {};

template <class P>
struct DefaultsOf {
    using type = std::tuple<>;
};

template <size_t K>
using Index = std::integral_constant<size_t, K>;

template <class P, size_t K>
using ConnectorAt = std::tuple_element_t<K, typename P::Connectors>;
template <class P, size_t K>
using SignatureAt = typename ConnectorTraits<ConnectorAt<P, K>>::Signature;
template <class P>
constexpr size_t kBehaviourCount = std::tuple_size_v<typename P::Connectors>;

// Position of a behaviour by name; a name the protocol lacks fails to compile where the
// position is needed as a constant.
template <class P>
constexpr size_t indexOf(std::string_view name) {
    for (size_t k = 0; k < kBehaviourCount<P>; ++k) {
        if (name == P::names[k])
            return k;
    }
    throw "no behaviour of that name in this protocol";
}

template <size_t K, class Signature>
class Operation;
template <size_t K, class R, class... A>
class Operation<K, R(A...)> {
public:
    virtual ~Operation() = default;
    virtual R operation(Index<K>, A... arguments) = 0;
};

template <class P, class Sequence>
class ProtocolBase;
template <class P, size_t... K>
class ProtocolBase<P, std::index_sequence<K...>> : public Operation<K, SignatureAt<P, K>>... {
public:
    using Operation<K, SignatureAt<P, K>>::operation...;
};

// protocol_X: the behaviours of protocol X as operations of an abstract object.
template <class P>
class Protocol : public ProtocolBase<P, std::make_index_sequence<kBehaviourCount<P>>> {
public:
    ~Protocol() override = default;

    // Operation K, by position.
    template <size_t K, class... X>
    decltype(auto) call(X&&... arguments) {
        return this->operation(Index<K>{}, std::forward<X>(arguments)...);
    }
};

template <class P>
class GeneratedPort;

template <class P>
class ImplementationRoot : public Protocol<P> {
public:
    explicit ImplementationRoot(GeneratedPort<P>* port) : port_(port) {}
    GeneratedPort<P>* port() const { return port_; }

protected:
    GeneratedPort<P>* port_;
};

template <class P, class Base, size_t K, class Signature>
class Forwarder;
template <class P, class Base, size_t K, class R, class... A>
class Forwarder<P, Base, K, R(A...)> : public Base {
public:
    using Base::Base;
    using Base::operation;
    R operation(Index<K>, A... arguments) override {
        return this->port_->template at<K>().call(std::forward<A>(arguments)...);
    }
};

template <class P, size_t K = 0, class Base = ImplementationRoot<P>>
struct ForwarderChain {
    using type = typename ForwarderChain<P, K + 1, Forwarder<P, Base, K, SignatureAt<P, K>>>::type;
};
template <class P, class Base>
struct ForwarderChain<P, kBehaviourCount<P>, Base> {
    using type = Base;
};

// protocol_X__Implementation: what a port hands out as its protocol_X.
template <class P>
class Implementation final : public ForwarderChain<P>::type {
public:
    using ForwarderChain<P>::type::type;
};

// The connectors as base subobjects, so they are built in behaviour order and destroyed in
// reverse.
template <size_t K, class Connector>
struct ConnectorSlot {
    Connector connector;
};
template <class P, class Sequence>
struct ConnectorSet;
template <class P, size_t... K>
struct ConnectorSet<P, std::index_sequence<K...>> : ConnectorSlot<K, ConnectorAt<P, K>>... {};

template <class P>
class GeneratedPort : public zt::Port,
                      private ConnectorSet<P, std::make_index_sequence<kBehaviourCount<P>>> {
public:
    using Descriptor = P;
    using Protocol = glue::Protocol<P>;
    using Implementation = glue::Implementation<P>;

    GeneratedPort() {
        addConnectors(std::make_index_sequence<kBehaviourCount<P>>{});
        if constexpr (P::protocolId != nullptr)
            setProtocolID(P::protocolId);
        std::apply([this](auto... defaults) { (bindDefault(defaults), ...); }, typename DefaultsOf<P>::type{});
    }
    GeneratedPort(const GeneratedPort&) = delete;
    GeneratedPort& operator=(const GeneratedPort&) = delete;
    ~GeneratedPort() override = default;

    static constexpr size_t index(std::string_view name) { return indexOf<P>(name); }

    // Behaviour K's connector; component code tests isUnbound before calling it.
    template <size_t K>
    ConnectorAt<P, K>& at() {
        return static_cast<ConnectorSlot<K, ConnectorAt<P, K>>&>(*this).connector;
    }
    template <size_t K>
    ConnectorAt<P, K>& operator[](Index<K>) {
        return at<K>();
    }

    Protocol& protocol() { return implementation_; }
    Implementation& implementation() { return implementation_; }

    std::string getTypeName() const override { return P::typeName; }

private:
    template <size_t... K>
    void addConnectors(std::index_sequence<K...>) {
        (addConnector(P::names[K], &at<K>()), ...);
    }

    template <size_t At>
    void bindDefault(NothingDefault<At>) {
        at<At>().bindDefault(this, zt::DoNothing{});
    }
    template <size_t From, size_t To>
    void bindDefault(ForwardDefault<From, To>) {
        bindForward<From, To>(static_cast<SignatureAt<P, From>*>(nullptr));
    }
    template <size_t From, size_t To, class R, class... A>
    void bindForward(R (*)(A...)) {
        at<From>().bindDefault(this, &forwardWithZeros<To, R, A...>);
    }
    template <size_t To, class R, class... A>
    static R forwardWithZeros(void* port, A... arguments) {
        using Target = SignatureAt<P, To>;
        return padded<To>(*static_cast<GeneratedPort*>(port), static_cast<Target*>(nullptr),
                          std::make_index_sequence<std::tuple_size_v<ArgumentsOf<Target>> - sizeof...(A)>{},
                          arguments...);
    }
    template <class S>
    struct ArgumentsOfImpl;
    template <class R, class... B>
    struct ArgumentsOfImpl<R(B...)> {
        using type = std::tuple<B...>;
    };
    template <class S>
    using ArgumentsOf = typename ArgumentsOfImpl<S>::type;
    template <size_t To, class Target, size_t... E, class... A>
    static decltype(auto) padded(GeneratedPort& port, Target*, std::index_sequence<E...>, A&... arguments) {
        constexpr size_t given = sizeof...(A);
        return port.template at<To>().call(arguments..., std::tuple_element_t<given + E, ArgumentsOf<Target>>{}...);
    }

    Implementation implementation_{this};
};

} // namespace glue
