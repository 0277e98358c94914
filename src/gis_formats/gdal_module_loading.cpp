// The program's side of the GDAL module (gdal_module.h): loaded through the host, which
// keeps it loaded and answers again with it; without it, every driver is refused as not
// built in.
#include <string>

#include "gis_formats/gdal_datasets.h"
#include "gis_formats/gdal_module.h"

namespace zubrik::gis_formats {
namespace {

constexpr std::string_view kNotBuiltIn = "--format is not built in: ";

struct LoadedModule {
  const GdalModule* module = nullptr;
  std::string refusal;  // when there is none
};

LoadedModule load(host::HostCommandLine& host) {
  const host::ModuleEntry entry = host.load_module(kGdalModuleFile, kGdalModuleEntry);
  const std::string module = std::string(kNotBuiltIn) + "its module " + entry.path;
  switch (entry.refusal) {
    case host::ModuleRefusal::none: break;
    case host::ModuleRefusal::absent:
      return {nullptr, std::string(kNotBuiltIn) + "this zubrik01 was built without GDAL"};
    case host::ModuleRefusal::unsafe: return {nullptr, module + " is not loaded: " + entry.reason};
    case host::ModuleRefusal::unloadable:
      return {nullptr, module + " cannot be loaded: " + entry.reason};
  }
  const auto table = reinterpret_cast<const GdalModule* (*)()>(entry.entry)();
  if (table == nullptr || table->layout != kGdalModuleLayout) {
    return {nullptr, module + " is of another build of zubrik01"};
  }
  return {table, {}};
}

}  // namespace

DriverLookUp look_up_driver(host::HostCommandLine& host, std::string_view name) {
  const LoadedModule module = load(host);
  if (module.module == nullptr) return {std::nullopt, module.refusal};
  return module.module->look_up_driver(name);
}

std::unique_ptr<DatasetWriter> create_datasets(host::HostCommandLine& host,
                                               const DatasetRequest& request) {
  const LoadedModule module = load(host);
  if (module.module == nullptr) throw GisFailure(module.refusal);
  return module.module->create_datasets(request);
}

}  // namespace zubrik::gis_formats
