#pragma once
// With ZARARAD_LOGPARAMS set, the parameter values every component instance is created with
// are recorded and, once the platform is connected, written as one readable log to standard
// output or to the file named by ZARARAD_LOGPARAMS_FILE. The log lives in a process
// singleton, so every simulation library of a host process writes into the same one.

#include <cstdint>
#include <map>
#include <ostream>
#include <string>

#include "framework/component/Params.h"

namespace zt {

struct GlobalData {
  uint32_t pluginManagerFlags = 0;  // the first byte is a flag of the trace plug-in manager
  uint32_t version = 7;
  // Instance name -> parameter name -> value text.
  std::map<std::string, std::map<std::string, std::string>> paramLog;
};

// The process's one GlobalData, acquired on first use and released at exit.
GlobalData& getGlobalData();

}  // namespace zt

class ParamsLogger {
 public:
  // True when ZARARAD_LOGPARAMS is present with a value other than "" and "0"; read afresh
  // on every call.
  static bool isEnabled();
  static void logParameters(const std::string& instanceName, const zt::Params& params);
  // A parameter recorded again for the same instance reads "first -> second". Values of the
  // platform's secret parameters are recorded masked.
  static void logParameter(const std::string& instanceName, const std::string& name,
                           const std::string& value);
  static void write();
  // One section per instance, as write() prints it.
  static void print(std::ostream& out);
};
