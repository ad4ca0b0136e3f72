// An exclusive monitor's checkpoint read back on restore into models of several table sizes;
// whatever the restore accepts, exclusive loads and stores afterwards stay inside the table.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/component/BaseCheckpoint.h"
#include "framework/devud/ExclusiveMonitorCheckpoint.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace pv::ExclusiveMonitor;
    for (uint32_t monitors : {1u, 8u}) {
        Configuration config;
        config.number_of_monitors = monitors;
        std::unique_ptr<Impl> model = Impl::create(config, nullptr);
        pv::ExclusiveMonitorCheckpointInterface checkpoint(nullptr, *model);
        fuzz::MemoryStreams streams;
        streams.streams["root"] = fuzz::text(data, size);
        cp::MessageCollector messages;
        checkpoint.restore(&streams);
        // Loads of more masters than there are monitors evict through the restored cursor.
        for (uint32_t master = 0; master < monitors + 2; ++master) {
            model->armMonitor(model->findMonitorForLoad(master), master, 0, 0x1000 * master, 2, 0x1000 * master, 0);
            model->exclusiveStore(master, 0x1000 * master, 0, 2);
            model->ordinaryStore(master + 1, 0x1000 * master, 0, 2);
        }
    }
    return 0;
}
