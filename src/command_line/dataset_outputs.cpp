/*
 * Keeps the names of a conversion's datasets from the check for names in the way, through the
 * temporary files GDAL writes, to the final names. Each output is a stem without extension, so
 * that the same renaming serves the dataset's own file and those the driver puts beside it. The
 * order of calls matters: the request chooses the temporary stems, settling matches the written
 * files against them, and the byte count covers what settling moved.
 */
#include "command_line/dataset_outputs.h"

#include "command_line/quoted_name.h"

namespace zubrik::command_line {
namespace {

std::string_view kind_text(host::NameKind kind) {
  switch (kind) {
    case host::NameKind::folder: return "a folder";
    case host::NameKind::symbolic_link: return "a symbolic link";
    default: return "not a regular file";
  }
}

// The last part of a file-system name: a layer named as its file.
std::string last_part(const std::string& path) {
  const std::size_t separator = path.find_last_of('/');
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

}  // namespace

// For base "a" and extension "shp", a driver of one layer per dataset gives "a.shp" and "a_2.shp",
// one of several layers just "a.shp". The stems set up in the constructor must follow the same
// pattern, or the batch's check for shared names would judge other names than those written.
std::vector<std::string> dataset_names(std::string_view base,
                                       const gis_formats::DriverFacts& driver) {
  std::vector<std::string> names{std::string(base) + "." + driver.extension};
  if (!driver.several_layers) names.push_back(std::string(base) + "_2." + driver.extension);
  return names;
}

DatasetOutputs::DatasetOutputs(host::HostCommandLine& command_line, std::string_view base,
                               const gis_formats::DriverFacts& driver, bool replacing)
    : command_line_(command_line),
      extension_(driver.extension),
      several_layers_(driver.several_layers),
      replacing_(replacing) {
  outputs_.push_back({std::string(base), {}, {}});
  if (!several_layers_) outputs_.push_back({std::string(base) + "_2", {}, {}});
}

std::string DatasetOutputs::shown(std::string_view name) const {
  return quoted_name(command_line_.locale_text(name), command_line_);
}

std::vector<std::string> DatasetOutputs::names() const {
  std::vector<std::string> names;
  for (const Output& output : outputs_) names.push_back(name_of(output.stem));
  return names;
}

// Tells of the first name in the way and changes nothing. A symbolic link is refused even with
// --replace.
std::optional<std::string> DatasetOutputs::refusal() const {
  for (const std::string& name : names()) {
    const host::NameKind kind = command_line_.name_kind(name);
    if (kind == host::NameKind::absent) continue;
    if (!replacing_) return shown(name) + " exists; --replace converts again over it";
    if (kind != host::NameKind::regular_file) {
      return shown(name) + " is " + std::string(kind_text(kind)) +
             "; --replace removes only regular files, so nothing was touched";
    }
  }
  return std::nullopt;
}

// Must run before settling, which relies on the temporary stems stored here. A stem without a
// file-system name throws, which the conversion reports as a failed driver.
gis_formats::DatasetRequest DatasetOutputs::request(const std::string& driver, int epsg_code,
                                                    int items) {
  std::vector<gis_formats::LayerDataset> datasets;
  for (Output& output : outputs_) {
    output.temporary_stem =
        command_line_.temporary_name(output.stem, host::TemporaryNameForm::telling);
    const std::optional<std::string> temporary =
        command_line_.file_system_name(output.temporary_stem);
    const std::optional<std::string> final_name = command_line_.file_system_name(output.stem);
    if (!temporary || !final_name) {
      throw gis_formats::GisFailure(shown(name_of(output.stem)) +
                                    " has no name in the file system");
    }
    output.file_system_temporary_stem = *temporary;
    // The layer takes its name from the final stem, so the temporary name does not show up inside
    // the dataset.
    datasets.push_back({*temporary + "." + extension_, last_part(*final_name)});
  }
  // With a single dataset, front and back are the same element: both layers go into one file and
  // need the distinct names set below.
  gis_formats::DatasetRequest request{driver, epsg_code, items, datasets.front(), datasets.back()};
  if (several_layers_) {
    request.area.layer_name = kAreaLayerName;
    request.cell.layer_name = kCellLayerName;
  }
  return request;
}

std::optional<std::string> DatasetOutputs::settle(const std::vector<std::string>& listed) {
  // A dataset's own file comes first in the list and goes into place last, after the
  // files a reader finds beside it.
  for (auto each = listed.rbegin(); each != listed.rend(); ++each) {
    const std::string& file = *each;
    const Output* owner = nullptr;
    for (const Output& output : outputs_) {
      // The dot is part of the match: without it a stem "t" would also claim "t_2.shp", the other
      // dataset's file.
      if (file.starts_with(output.file_system_temporary_stem + ".")) owner = &output;
    }
    if (owner == nullptr) return "GDAL wrote " + file + ", which is not beside its dataset";
    // The rest of the name is the driver's own ASCII: ".gpkg", ".shx", ".dbf" ...
    const std::string rest = file.substr(owner->file_system_temporary_stem.size());
    // With temporary stem "/d/t", the file "/d/t.shx" leaves ".shx", which is added to both the
    // temporary and the final stem for the rename.
    const std::string from = owner->temporary_stem + rest;
    const std::string to = owner->stem + rest;
    // Without --replace, a name taken since the first check is not overwritten: the rename
    // succeeds as a call but gives false, which is told apart from a host error below.
    const host::HostResult<bool> renamed = replacing_ ? command_line_.rename_over(from, to)
                                                      : command_line_.rename_to_free_name(from, to);
    if (renamed.ok && !renamed.value) {
      return shown(to) + " appeared while the file was converted; the new dataset was removed";
    }
    if (!renamed.ok) {
      return "the new " + shown(to) + " could not be put in place (error " +
             std::to_string(renamed.error.host_code) + ")";
    }
    // Noted one by one, so that after a refusal midway the list holds just the files that were
    // moved.
    settled_.push_back(to);
  }
  return std::nullopt;
}

// A file that cannot be opened or measured adds nothing, so the sum may fall short but never fails
// the conversion.
std::uint64_t DatasetOutputs::bytes_settled(host::HostFiles& files) const {
  std::uint64_t bytes = 0;
  for (const std::string& name : settled_) {
    const host::HostResult<host::FileHandle> opened = files.open_for_reading(name);
    if (!opened.ok) continue;
    if (const host::HostResult<std::uint64_t> length = files.length(opened.value); length.ok) {
      bytes += length.value;
    }
    files.close(opened.value);
  }
  return bytes;
}

}  // namespace zubrik::command_line
