#pragma once
// A bus port that answers every access with one fixed 4 KiB page of data and fixed responses;
// used wherever a path must end without a device behind it (aborting, ignoring).

#include "framework/devud/BusPorts.h"
#include "framework/devud/Channel.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace pv {

class SingleValueSlave : public Bus, public Channel<AccessRead>::Handler, public Channel<AccessWrite>::Handler {
public:
    // Responses: 0 OK, 1 SLVERR, 2 DECERR.
    struct Config {
        std::vector<uint8_t> contents;
        uint32_t readResponse = 0;
        uint32_t writeResponse = 0;
        bool dmiAllowed = false;

        explicit Config(uint32_t value) : readResponse(value), writeResponse(value) {}
        Config(const std::vector<uint8_t>& contents_, uint32_t writeResponse_)
            : contents(contents_), writeResponse(writeResponse_) {}
    };

    explicit SingleValueSlave(const Config& config);
    ~SingleValueSlave() override;

    Tx_Result handle(DownstreamRequest<AccessRead>& request) override;
    Tx_Result handle(DownstreamRequest<AccessWrite>& request) override;

    Tx_Result serve(uint64_t address, TransactionPayload& payload, const TransactionAttributes& attributes,
                    bool isRead);

private:
    template <class A>
    Tx_Result access(DownstreamRequest<A>* request);

    uint8_t* page_;
    uint32_t readResponse_;
    uint32_t writeResponse_;
    bool dmiAllowed_;
};

void createSingleValueSlave(const SingleValueSlave::Config& config, std::unique_ptr<SingleValueSlave>& out);

} // namespace pv
