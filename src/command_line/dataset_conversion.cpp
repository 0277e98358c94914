/*
 * Writes the records of the input as the features of GDAL datasets and turns whatever happens on
 * the way into one file outcome. The outputs are checked first, before a run is built on them. The
 * run then writes under temporary names, closes the input, asks whether the input changed, and
 * only then moves the datasets to their final names. A run that ends other than converted discards
 * what its writer made.
 */
#include "command_line/dataset_conversion.h"

#include <memory>

#include "command_line/input_words.h"
#include "conversion/datum.h"
#include "core/run_error.h"
#include "core/run_position.h"
#include "gis_formats/gdal_datasets.h"
#include "gis_formats/record_features.h"

namespace zubrik::command_line {

namespace {

constexpr std::string_view kNoDatasetLeft = "no dataset was left";

}  // namespace

// Goes from datum to driver to output names, so the driver is looked up only once a datum is
// named. The string alternative is the refusal's text. `options.format` must be set, as it is read
// unchecked.
std::variant<DatasetOutputs, std::string> dataset_outputs_for(const Options& options,
                                                              host::HostCommandLine& command_line,
                                                              std::string_view base_name) {
  if (options.datum == conversion::Datum::unnamed) {
    return "--format writes the layers' CRS: name their datum with --datum tokyo (EPSG:4301, "
           "the 1976 data's) or --datum jgd2000 (EPSG:4612)";
  }
  const gis_formats::DriverLookUp driver =
      gis_formats::look_up_driver(command_line, *options.format);
  if (!driver.facts) return driver.refusal;
  DatasetOutputs outputs(command_line, base_name, *driver.facts, options.replace);
  if (std::optional<std::string> refusal = outputs.refusal()) return *refusal;
  return outputs;
}

FileOutcome convert_into_datasets(const DatasetRun& run, const LinesAtStep& lines_at,
                                  const FailureLines& first) {
  core::RunPosition position;
  ProgressRelay progress(run.sink);
  const std::string& format = *run.options.format;
  // Declared outside the try block because settling and discarding need it afterwards; it stays
  // null if creating the datasets throws.
  std::unique_ptr<gis_formats::DatasetWriter> writer;
  FileOutcome outcome;
  outcome.result = FileResult::converted;
  run.host.process.reset_floating_point();
  try {
    writer = gis_formats::create_datasets(
        run.command_line,
        run.outputs.request(format, conversion::datum_row(run.options.datum).epsg_code, run.items));
    const gis_formats::RecordsEnd end =
        gis_formats::convert_records({run.channels, std::string(run.input_name)}, run.items,
                                     *writer, position, run.stop, &progress);
    if (end == gis_formats::RecordsEnd::stopped) {
      outcome = lines_at(position.step).stopped(position.step, kNoDatasetLeft);
    } else {
      run.check.check_the_end();
      // With a change noted the datasets stay incomplete, and the outcome still says converted
      // until the check after closing replaces it.
      if (!run.check.change()) writer->complete();
    }
  } catch (const core::BreakRequested&) {
    // The reading check's: the input changed while it was read (below).
  } catch (const core::RunError& error) {
    const std::uint16_t step = core::reported_step(error, position);
    outcome = lines_at(step).run_error(error, step);
    outcome.failure_line += "; " + std::string(kNoDatasetLeft);
  } catch (const gis_formats::GisFailure& failure) {
    outcome = lines_at(position.step)
                  .refused("GDAL's driver " + format + " failed: " + failure.what() + "; " +
                           std::string(kNoDatasetLeft));
    outcome.step = position.step;
  }
  run.channels.close_all();
  // A changed input overrides a stop or an error met earlier, and keeps datasets of mixed readings
  // from being settled.
  if (run.check.change()) {
    outcome = lines_at(position.step)
                  .refused(changed_text(*run.check.change()) + "; " + std::string(kNoDatasetLeft));
    outcome.step = position.step;
  }
  if (outcome.result == FileResult::converted) {
    if (const std::optional<std::string> unsettled = run.outputs.settle(writer->files())) {
      outcome = first.refused(*unsettled);
    }
    // Counted even when settling was refused: files already moved by then are included.
    outcome.bytes_written = run.outputs.bytes_settled(run.host.files);
  }
  if (outcome.result != FileResult::converted && writer) writer->discard();
  outcome.records = progress.records;
  outcome.cells = progress.cells;
  run.sink.records_done(progress.records);
  return outcome;
}

}  // namespace zubrik::command_line
