#include "framework/component/ParameterLog.h"

#include <fstream>
#include <iostream>

#include "framework/component/DescriptorParameterIds.h"
#include "framework/component/EnvironmentVariables.h"
#include "framework/component/ProcessSingleton.h"

namespace zt {

GlobalData& getGlobalData() {
  struct Held {
    ProcessSingleton::Pointer<GlobalData> pointer;
    Held() { pointer.acquire("GlobalData"); }
  };
  static Held held;  // released at exit; the last library's release destroys the log
  return *held.pointer;
}

}  // namespace zt

bool ParamsLogger::isEnabled() {
  std::string value;
  return QZEnvironmentVariables::try_get_env("ZARARAD_LOGPARAMS", value) && !value.empty() &&
         value != "0";
}

void ParamsLogger::logParameters(const std::string& instanceName, const zt::Params& params) {
  if (!isEnabled()) return;
  for (const auto& [name, value] : params) logParameter(instanceName, name, value);
}

void ParamsLogger::logParameter(const std::string& instanceName, const std::string& name,
                                const std::string& text) {
  if (!isEnabled()) return;
  // Key material is never recorded, so no later write can show it.
  const std::string value = zt::shownParameterValue(name, text);
  auto& parameters = zt::getGlobalData().paramLog[instanceName];
  auto [it, inserted] = parameters.emplace(name, value);
  if (inserted) return;
  if (!it->second.empty() && !value.empty()) it->second += " -> ";
  it->second += value;
}

void ParamsLogger::print(std::ostream& out) {
  static const char kStars[] = "#******************************************************";
  for (const auto& [instance, parameters] : zt::getGlobalData().paramLog) {
    out << kStars << "\n# " << instance << "\n" << kStars << "\n";
    for (const auto& [name, value] : parameters) out << name << ": " << value << "\n";
  }
}

void ParamsLogger::write() {
  if (!isEnabled()) return;
  std::string fileName;
  QZEnvironmentVariables::try_get_env("ZARARAD_LOGPARAMS_FILE", fileName);
  if (fileName.empty()) {
    print(std::cout);
    return;
  }
  std::ofstream file(fileName, std::ios::out | std::ios::trunc);
  if (!file) {
    std::cerr << "ParamsLogger: Unable to open file '" << fileName << "'";
    print(std::cout);
    return;
  }
  print(file);
}
