#pragma once
// Entry functions of the plug-ins built into this library, as the loader calls them.

#include "vuruvi/CAInterface.h"

namespace zt {

vuruvi::CAInterface* unpredArchMsgEntry();
vuruvi::CAInterface* cpiPerClassEntry();
vuruvi::CAInterface* instPrefetchEntry();
vuruvi::CAInterface* dataPrefetchEntry();

}  // namespace zt
