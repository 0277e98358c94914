/*
 * Creates the area and cell layers through a GDAL vector driver and fills them feature by feature,
 * all behind the two functions at the end. The constructor of GdalDatasets makes the datasets,
 * layers and fields, begins the transactions and sets up one reusable feature per layer. Each
 * record or cell then fills its layer's feature by field position and writes it, and for a
 * GeoPackage its box goes on to the packed index under the feature number GDAL assigned.
 * complete() must come last, since it finishes the indexes, commits, closes and only then lists
 * the files, while discard() closes and deletes instead.
 */
#include "gis_formats/gdal_datasets.h"
#include "gis_formats/gdal_module.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal.h>
#include <gdal_priv.h>
#include <ogr_feature.h>
#include <ogr_geometry.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <mutex>

#include "gis_formats/area_field_names.h"
#include "gis_formats/packed_rtree.h"

namespace zubrik::gis_formats {
namespace {

struct FieldRow {
  const char* name;
  int width;
};
// The order is part of the contract: area_feature() and cell_feature() set these fields by
// position, 0 and 1, not by name.
constexpr FieldRow kAreaKeys[] = {{"mesh", 8}, {"admin", 5}};
constexpr FieldRow kCellFields[] = {{"mesh", 10}, {"code", 2}};
// Must equal the number of rows in kAreaKeys: item A is field 2, item B field 3, and item 27 (AA)
// field 28.
constexpr int kAreaValuesFirst = 2;  // the first area value's field, after the keys

// GDAL finds no driver by name before registration; call_once lets both the look-up and the writer
// ask for it without registering twice.
void register_drivers() {
  static std::once_flag registered;
  std::call_once(registered, [] { GDALAllRegister(); });
}

// The writer's messages are kept while it works, so that standard error holds only the
// program's lines; the last error's text makes the failure.
class QuietMessages {
 public:
  // The reset drops an error left from earlier work, so that a later fail() cannot quote it as its
  // own cause.
  QuietMessages() {
    CPLPushErrorHandler(CPLQuietErrorHandler);
    CPLErrorReset();
  }
  ~QuietMessages() { CPLPopErrorHandler(); }
  // Each object stands for one handler on GDAL's stack; a copy would pop a second one that it
  // never pushed.
  QuietMessages(const QuietMessages&) = delete;
  QuietMessages& operator=(const QuietMessages&) = delete;
};

// Joins the program's words with GDAL's last error, as in "the layer x was not created: ...". When
// GDAL has reported nothing, the program's words stand alone.
[[noreturn]] void fail(const std::string& what) {
  const char* message = CPLGetLastErrorMsg();
  std::string text = what;
  if (message != nullptr && *message != '\0') text += ": " + std::string(message);
  throw GisFailure(text);
}

// Null when GDAL has no driver of that name; callers test for it before using the driver. The copy
// into a string gives GDAL the terminating zero a string_view may lack.
GDALDriver* vector_driver(std::string_view name) {
  register_drivers();
  return GetGDALDriverManager()->GetDriverByName(std::string(name).c_str());
}

// An item the driver does not define counts as a no.
bool has_capability(GDALDriver* driver, const char* capability) {
  const char* value = driver->GetMetadataItem(capability);
  return value != nullptr && EQUAL(value, "YES");
}

// The driver's own extension, else the first it lists: "gpkg", "fgb", "shp", "json".
std::string extension_of(GDALDriver* driver) {
  if (const char* one = driver->GetMetadataItem(GDAL_DMD_EXTENSION); one != nullptr && *one) {
    return one;
  }
  const char* listed = driver->GetMetadataItem(GDAL_DMD_EXTENSIONS);
  if (listed == nullptr) return {};
  const std::string all = listed;
  // With a single extension listed, find() gives npos and substr() returns the whole text.
  return all.substr(0, all.find(' '));
}

// A dataset and its layer's feature, made once and filled again for every feature: its
// polygon of five points is set in place, so that no feature makes a geometry of its own.
class LayerOutput {
 public:
  // The layer's fields must exist by now, because the feature is laid out from the layer's
  // definition. The polygon takes ownership of the ring and the feature that of the polygon, so
  // nothing here is freed by hand.
  LayerOutput(OGRLayer* layer) : layer_(layer), feature_(layer->GetLayerDefn()) {
    auto* ring = new OGRLinearRing();
    ring->setNumPoints(static_cast<int>(std::tuple_size_v<Ring>));
    auto* polygon = new OGRPolygon();
    polygon->addRingDirectly(ring);
    feature_.SetGeometryDirectly(polygon);
    ring_ = static_cast<OGRPolygon*>(feature_.GetGeometryRef())->getExteriorRing();
  }

  OGRFeature& feature() { return feature_; }

  // The layer's spatial index, filled as the features are written.
  void index_in(PackedRtree* index) { index_ = index; }

  // Writes the feature with whatever fields the caller has just set. The box starts at the ring's
  // first corner and grows over all five points, so it does not depend on the corner order.
  void write(const Ring& ring) {
    Box box{ring[0].longitude, ring[0].longitude, ring[0].latitude, ring[0].latitude};
    for (std::size_t i = 0; i < ring.size(); ++i) {
      ring_->setPoint(static_cast<int>(i), ring[i].longitude, ring[i].latitude);
      box = {std::min(box.min_x, ring[i].longitude), std::max(box.max_x, ring[i].longitude),
             std::min(box.min_y, ring[i].latitude), std::max(box.max_y, ring[i].latitude)};
    }
    // CreateFeature() leaves the number it assigned in the feature. Without this reset the next
    // write would ask for that same number again instead of a new one.
    feature_.SetFID(OGRNullFID);
    if (layer_->CreateFeature(&feature_) != OGRERR_NONE) fail("a feature was not written");
    // Only after CreateFeature() does the feature carry its number, which the index needs to point
    // back to the row.
    if (index_ != nullptr) index_->add(feature_.GetFID(), box);
  }

 private:
  OGRLayer* layer_;
  OGRFeature feature_;
  // Borrowed from the polygon inside feature_; it stays valid as long as that geometry is not
  // replaced.
  OGRLinearRing* ring_;
  PackedRtree* index_ = nullptr;
};

// A GeoPackage's spatial index of one layer, packed: the index and its triggers made by
// GDAL on the empty layer, the trigger that would insert each feature into it dropped
// while the features are written and the index packed (packed_rtree.h), then made again,
// so that later edits keep the index as GDAL's own would.
class PackedIndex {
 public:
  // Needs the layer still empty: the index is created before any feature exists, and the features
  // reach it later through index().
  PackedIndex(GDALDataset* dataset, OGRLayer* layer) : dataset_(dataset) {
    const std::string name = layer->GetName();
    const std::string column = layer->GetGeometryColumn();
    execute("SELECT CreateSpatialIndex('" + name + "', '" + column + "')");
    const std::string trigger = "rtree_" + name + "_" + column + "_insert";
    // Reads the trigger's own SQL before it is dropped, since finish() runs that text to make it
    // again. If there is no result or no row, insert_trigger_ stays empty and the constructor
    // fails before dropping anything.
    OGRLayer* found = dataset_->ExecuteSQL(
        ("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = '" + trigger + "'")
            .c_str(),
        nullptr, nullptr);
    if (found != nullptr) {
      if (OGRFeature* row = found->GetNextFeature(); row != nullptr) {
        insert_trigger_ = row->GetFieldAsString(0);
        OGRFeature::DestroyFeature(row);
      }
      dataset_->ReleaseResultSet(found);
    }
    if (insert_trigger_.empty()) fail("the spatial index of " + name + " has no insert trigger");
    execute("DROP TRIGGER \"" + trigger + "\"");
    // The function handed over keeps this object's address, so a PackedIndex must stay where it
    // was built; the optionals of GdalDatasets construct it in place.
    index_.emplace("rtree_" + name + "_" + column,
                   [this](const std::string& statement) { execute(statement); });
  }

  PackedRtree& index() { return *index_; }

  void finish() {
    index_->finish();
    execute(insert_trigger_);
  }

 private:
  // ExecuteSQL() also returns null for a statement that merely has no rows, so null cannot signal
  // failure. The error state is cleared first and examined afterwards instead.
  void execute(const std::string& statement) {
    CPLErrorReset();
    OGRLayer* result = dataset_->ExecuteSQL(statement.c_str(), nullptr, nullptr);
    if (result != nullptr) dataset_->ReleaseResultSet(result);
    if (CPLGetLastErrorType() >= CE_Failure) fail("the spatial index was not written");
  }

  GDALDataset* dataset_;
  std::string insert_trigger_;
  std::optional<PackedRtree> index_;
};

// The GeoPackage driver's spatial index is packed by the program; the others' are their own.
bool packs_index(GDALDriver* driver) { return EQUAL(driver->GetDescription(), "GPKG"); }

void add_string_field(OGRLayer* layer, const FieldRow& row) {
  OGRFieldDefn field(row.name, OFTString);
  field.SetWidth(row.width);
  if (layer->CreateField(&field) != OGRERR_NONE) fail(std::string("the field ") + row.name);
}

class GdalDatasets final : public DatasetWriter {
 public:
  explicit GdalDatasets(const DatasetRequest& request) : request_(request) {
    try {
      create_all(request);
    } catch (...) {
      // The destructor does not run for an object whose constructor throws, so datasets already
      // created are closed and deleted here before the error goes on.
      discard();
      throw;
    }
  }

  // Closes what is still open; only discard() deletes.
  ~GdalDatasets() override { close(); }

  // The feature is reused, so a field not set here would keep the previous record's value; each
  // record has to bring one value for every item field.
  void area_feature(const AreaFeature& feature) override {
    OGRFeature& out = area_->feature();
    out.SetField(0, terminated(feature.mesh));
    out.SetField(1, terminated(feature.admin));
    for (std::size_t i = 0; i < feature.values.size(); ++i) {
      out.SetField(kAreaValuesFirst + static_cast<int>(i), feature.values[i]);
    }
    area_->write(feature.ring);
  }

  void cell_feature(const CellFeature& feature) override {
    OGRFeature& out = cell_->feature();
    out.SetField(0, terminated(feature.mesh));
    out.SetField(1, terminated(feature.code));
    cell_->write(feature.ring);
  }

  // The order matters: the index rows belong to the same transaction as the features, and the
  // files can be listed only once the datasets are closed.
  void complete() override {
    for (std::optional<PackedIndex>* index : {&area_index_, &cell_index_}) {
      if (*index) (*index)->finish();
    }
    for (GDALDataset* dataset : datasets()) {
      if (dataset->TestCapability(ODsCTransactions) &&
          dataset->CommitTransaction() != OGRERR_NONE) {
        fail("the transaction was not committed");
      }
    }
    // Taken before close(), which sets both pointers to null and would make them look equal.
    const bool one_dataset = cell_dataset_ == area_dataset_;
    // Drivers may write their last data on closing, so errors from here on are watched separately
    // from earlier ones.
    CPLErrorReset();
    close();
    if (CPLGetLastErrorType() >= CE_Failure) fail("the dataset was not closed whole");
    list_files(request_.area.path);
    if (!one_dataset) list_files(request_.cell.path);
  }

  // Works at any stage, even when creation stopped halfway. created_ is kept by complete(), so a
  // discard after it still deletes the files; clearing the list here makes a second call do
  // nothing.
  void discard() override {
    close();
    for (const std::string& path : created_) {
      if (driver_->Delete(path.c_str()) != CE_None) VSIUnlink(path.c_str());
    }
    created_.clear();
  }

  std::vector<std::string> files() const override { return files_; }

 private:
  void create_all(const DatasetRequest& request) {
    driver_ = vector_driver(request.driver);
    if (driver_ == nullptr) fail("no GDAL driver " + request.driver);
    if (reference_.importFromEPSG(request.epsg_code) != OGRERR_NONE) {
      fail("GDAL does not know EPSG:" + std::to_string(request.epsg_code));
    }
    // Makes x the longitude and y the latitude, as write() passes them, even where the EPSG
    // definition puts latitude first.
    reference_.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);

    area_dataset_ = create(request.area.path);
    OGRLayer* area = create_layer(area_dataset_, request.area.layer_name);
    for (const FieldRow& row : kAreaKeys) add_string_field(area, row);
    for (int item = 1; item <= request.items; ++item) {
      OGRFieldDefn field(area_field_name(item).c_str(), OFTInteger);
      if (area->CreateField(&field) != OGRERR_NONE) fail("the field " + area_field_name(item));
    }
    cell_dataset_ =
        request.cell.path == request.area.path ? area_dataset_ : create(request.cell.path);
    OGRLayer* cell = create_layer(cell_dataset_, request.cell.layer_name);
    for (const FieldRow& row : kCellFields) add_string_field(cell, row);

    // Begun after the layers and fields are made but before the indexes, so that the index
    // statements fall within the transaction.
    for (GDALDataset* dataset : datasets()) {
      if (dataset->TestCapability(ODsCTransactions) &&
          dataset->StartTransaction(FALSE) != OGRERR_NONE) {
        fail("a transaction was not begun");
      }
    }
    // Only now are all fields in place, which the reusable features need.
    area_.emplace(area);
    cell_.emplace(cell);
    if (packs_index(driver_)) {
      area_index_.emplace(area_dataset_, area);
      cell_index_.emplace(cell_dataset_, cell);
      area_->index_in(&area_index_->index());
      cell_->index_in(&cell_index_->index());
    }
  }

  // Can be called repeatedly. The features go before their datasets, whose layer definitions they
  // refer to, and a dataset shared by both layers is closed once.
  void close() {
    area_.reset();
    cell_.reset();
    area_index_.reset();
    cell_index_.reset();
    if (cell_dataset_ != nullptr && cell_dataset_ != area_dataset_) GDALClose(cell_dataset_);
    if (area_dataset_ != nullptr) GDALClose(area_dataset_);
    area_dataset_ = cell_dataset_ = nullptr;
  }

  // Lists a shared dataset once, so that its transaction is not begun or committed twice.
  std::vector<GDALDataset*> datasets() const {
    std::vector<GDALDataset*> all{area_dataset_};
    if (cell_dataset_ != area_dataset_) all.push_back(cell_dataset_);
    return all;
  }

  GDALDataset* create(const std::string& path) {
    GDALDataset* dataset = driver_->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    if (dataset == nullptr) fail("the dataset was not created");
    // Recorded only after success, so discard() leaves alone a path where creation failed.
    created_.push_back(path);
    return dataset;
  }

  OGRLayer* create_layer(GDALDataset* dataset, const std::string& name) {
    // A GeoPackage's spatial index comes packed, once its layers are made (PackedIndex).
    const char* const packed[] = {"SPATIAL_INDEX=NO", nullptr};
    OGRLayer* layer =
        dataset->CreateLayer(name.c_str(), &reference_, wkbPolygon,
                             packs_index(driver_) ? const_cast<char**>(packed) : nullptr);
    if (layer == nullptr) fail("the layer " + name + " was not created");
    return layer;
  }

  // The files of a closed dataset, as its driver lists them on opening it again.
  void list_files(const std::string& path) {
    GDALDataset* reopened = GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY);
    if (reopened == nullptr) fail("the dataset written does not open");
    char** listed = reopened->GetFileList();
    // The path leads even if the driver lists it later or not at all, and is skipped below so that
    // it appears once.
    std::vector<std::string> names{path};
    for (char** name = listed; name != nullptr && *name != nullptr; ++name) {
      if (*name != path) names.emplace_back(*name);
    }
    CSLDestroy(listed);
    GDALClose(reopened);
    files_.insert(files_.end(), names.begin(), names.end());
  }

  // The text as a C string, for the feature's fields.
  const char* terminated(std::string_view text) {
    text_.assign(text);
    return text_.c_str();
  }

  QuietMessages quiet_;  // for the writer's whole life
  DatasetRequest request_;
  GDALDriver* driver_ = nullptr;
  OGRSpatialReference reference_;
  GDALDataset* area_dataset_ = nullptr;
  GDALDataset* cell_dataset_ = nullptr;
  std::optional<LayerOutput> area_;
  std::optional<LayerOutput> cell_;
  std::optional<PackedIndex> area_index_;
  std::optional<PackedIndex> cell_index_;
  std::vector<std::string> created_;
  std::vector<std::string> files_;
  std::string text_;
};

}  // namespace

// The checks run from the driver's existence to its extension, and the first that fails gives the
// refusal; the later ones use the driver and need it not null.
DriverLookUp gdal_look_up_driver(std::string_view name) {
  QuietMessages quiet;
  GDALDriver* driver = vector_driver(name);
  const std::string shown = "'" + std::string(name) + "'";
  if (driver == nullptr) return {std::nullopt, "GDAL has no driver " + shown};
  if (!has_capability(driver, GDAL_DCAP_VECTOR)) {
    return {std::nullopt, "GDAL's driver " + shown + " writes no vector layers"};
  }
  if (!has_capability(driver, GDAL_DCAP_CREATE)) {
    return {std::nullopt, "GDAL's driver " + shown + " cannot create datasets"};
  }
  const std::string extension = extension_of(driver);
  if (extension.empty()) {
    return {std::nullopt, "GDAL's driver " + shown + " names no file extension to write"};
  }
  return {DriverFacts{extension, has_capability(driver, GDAL_DCAP_MULTIPLE_VECTOR_LAYERS)}, {}};
}

std::unique_ptr<DatasetWriter> gdal_create_datasets(const DatasetRequest& request) {
  return std::make_unique<GdalDatasets>(request);
}

}  // namespace zubrik::gis_formats
