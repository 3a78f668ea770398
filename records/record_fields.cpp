#include "records/record_fields.h"

namespace records {
namespace {

// Texts come from the tracker as it sent them. A zero byte, which no
// PostgreSQL text may hold and which cut the driver's statement short (so that
// record, and every later one behind it, never left the station), is stored as
// the replacement character, the way bytes that are no UTF-8 already are.
QVariant Text(const std::string& s) {
  QString text = QString::fromStdString(s);
  text.replace(QChar(u'\0'), QChar::ReplacementCharacter);
  return text;
}
std::string Text(const QVariant& v) { return v.toString().toStdString(); }

// Items that a member holds, as text, a number, or a number that may be unknown.
template <typename Owner, std::string Owner::*member>
QVariant GetText(const Owner& o) {
  return Text(o.*member);
}
template <typename Owner, std::string Owner::*member>
void SetText(Owner& o, const QVariant& v) {
  o.*member = Text(v);
}
template <typename Owner, typename Number, Number Owner::*member>
QVariant GetNumber(const Owner& o) {
  if constexpr (std::is_same_v<Number, std::int64_t>) {
    return QVariant(static_cast<qlonglong>(o.*member));  // the drivers bind qlonglong, not long
  } else {
    return QVariant(o.*member);
  }
}
template <typename Owner, typename Number, Number Owner::*member>
void SetNumber(Owner& o, const QVariant& v) {
  if constexpr (std::is_same_v<Number, std::int64_t>) {
    o.*member = v.toLongLong();
  } else {
    o.*member = v.value<Number>();
  }
}
template <std::optional<std::int32_t> UnitRecord::*member>
QVariant GetOptional(const UnitRecord& r) {
  return r.*member ? QVariant(*(r.*member)) : NullInt();
}
template <std::optional<std::int32_t> UnitRecord::*member>
void SetOptional(UnitRecord& r, const QVariant& v) {
  r.*member = v.isNull() ? std::nullopt : std::optional<std::int32_t>(v.toInt());
}

template <std::string UnitRecord::*member>
UnitField TextField(const char* column, const char* title) {
  return {column, title, GetText<UnitRecord, member>, SetText<UnitRecord, member>};
}
template <std::int32_t UnitRecord::*member>
UnitField IntField(const char* column, const char* title) {
  return {column, title, GetNumber<UnitRecord, std::int32_t, member>, SetNumber<UnitRecord, std::int32_t, member>};
}
template <std::optional<std::int32_t> UnitRecord::*member>
UnitField OptionalField(const char* column, const char* title) {
  return {column, title, GetOptional<member>, SetOptional<member>};
}

template <typename Item, std::string Item::*member>
ItemField<Item> TextItem(const char* column) {
  return {column, GetText<Item, member>, SetText<Item, member>};
}
template <typename Item, typename Number, Number Item::*member>
ItemField<Item> NumberItem(const char* column) {
  return {column, GetNumber<Item, Number, member>, SetNumber<Item, Number, member>};
}

template <int index>
ItemField<SettingsExchange> MessageItem(const char* column) {
  return {column, [](const SettingsExchange& s) { return Text(s.messages[index]); },
          [](SettingsExchange& s, const QVariant& v) { s.messages[index] = Text(v); }};
}

}  // namespace

QVariant NullInt() { return QVariant(QMetaType::fromType<int>()); }

// A typed null converts to 0 in toString() and fromVariant(): null is asked first.
QString FieldText(const QVariant& value) { return value.isNull() ? QString() : value.toString(); }

QJsonValue FieldJson(const QVariant& value) {
  return value.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue::fromVariant(value);
}

const std::vector<UnitField>& UnitFields() {
  static const std::vector<UnitField> fields = {
      TextField<&UnitRecord::id>("id", "Record"),
      TextField<&UnitRecord::startedAt>("started_at", "Started (UTC)"),
      TextField<&UnitRecord::endedAt>("ended_at", "Ended (UTC)"),
      TextField<&UnitRecord::endReason>("end_reason", "Ended by"),
      TextField<&UnitRecord::station>("station", "Station"),
      TextField<&UnitRecord::operatorName>("operator", "Operator"),
      TextField<&UnitRecord::port>("port", "Port"),
      TextField<&UnitRecord::portById>("port_by_id", "Port by id"),
      TextField<&UnitRecord::imei>("imei", "IMEI"),
      {"label", "Label", [](const UnitRecord& r) { return Text(r.labels.empty() ? "" : r.labels.back().label); },
       nullptr},
      {"label_result", "Label result", [](const UnitRecord& r) { return Text(LastLabelResult(r)); }, nullptr},
      TextField<&UnitRecord::verdict>("verdict", "Verdict"),
      TextField<&UnitRecord::moduleIdentity>("module_identity", "GSM module"),
      TextField<&UnitRecord::firmwareVersion>("firmware_version", "Firmware"),
      TextField<&UnitRecord::gpsVersion>("gps_version", "GPS version"),
      TextField<&UnitRecord::gpsVersion2>("gps_version2", "GPS version 2"),
      TextField<&UnitRecord::receiverKind>("receiver_kind", "GPS receiver"),
      OptionalField<&UnitRecord::ttffSeconds>("ttff_seconds", "Time to first fix (s)"),
      TextField<&UnitRecord::bestFix>("best_fix", "Best fix"),
      IntField<&UnitRecord::satellitesUsed>("satellites_used", "Satellites used"),
      OptionalField<&UnitRecord::highestSnr>("highest_snr", "Highest SNR"),
      IntField<&UnitRecord::keyCount>("key_count", "Key reports"),
      IntField<&UnitRecord::vibrationCount>("vibration_count", "Vibration reports"),
      TextField<&UnitRecord::slot>("slot", "Slot"),
      TextField<&UnitRecord::recipeName>("recipe", "Recipe"),
      TextField<&UnitRecord::recipeSha256>("recipe_sha256", "Recipe SHA-256"),
      {"recipe_unlocked", "Recipe unlocked", [](const UnitRecord& r) { return QVariant(r.recipeUnlocked ? 1 : 0); },
       [](UnitRecord& r, const QVariant& v) { r.recipeUnlocked = v.toInt() != 0; }},
      OptionalField<&UnitRecord::exitCode>("exit_code", "Exit code"),
  };
  return fields;
}

const ListTable<LabelComparison>& LabelsTable() {
  static const ListTable<LabelComparison> table = {
      "unit_labels",
      "labels",
      "Label",
      &UnitRecord::labels,
      {TextItem<LabelComparison, &LabelComparison::at>("at"),
       TextItem<LabelComparison, &LabelComparison::label>("label"),
       {"result", [](const LabelComparison& l) { return QVariant(QLatin1String(l.matched ? "match" : "mismatch")); },
        [](LabelComparison& l, const QVariant& v) { l.matched = v.toString() == QLatin1String("match"); }}}};
  return table;
}

const ListTable<std::string>& ColdStartsTable() {
  static const ListTable<std::string> table = {"unit_cold_starts",
                                               "cold_starts",
                                               "Cold start",
                                               &UnitRecord::coldStarts,
                                               {{"at", [](const std::string& at) { return Text(at); },
                                                 [](std::string& at, const QVariant& v) { at = Text(v); }}}};
  return table;
}

const ListTable<FirmwareUpdate>& UpdatesTable() {
  static const ListTable<FirmwareUpdate> table = {
      "unit_updates",
      "firmware_updates",
      "Firmware update",
      &UnitRecord::updates,
      {TextItem<FirmwareUpdate, &FirmwareUpdate::at>("at"), TextItem<FirmwareUpdate, &FirmwareUpdate::file>("file"),
       NumberItem<FirmwareUpdate, std::int64_t, &FirmwareUpdate::size>("size"),
       TextItem<FirmwareUpdate, &FirmwareUpdate::sha256>("sha256"),
       NumberItem<FirmwareUpdate, std::int32_t, &FirmwareUpdate::resultCode>("result_code"),
       TextItem<FirmwareUpdate, &FirmwareUpdate::resultText>("result_text"),
       NumberItem<FirmwareUpdate, double, &FirmwareUpdate::seconds>("seconds")}};
  return table;
}

const ListTable<SettingsExchange>& SettingsTable() {
  static const ListTable<SettingsExchange> table = {
      "unit_settings",
      "settings",
      "Settings",
      &UnitRecord::settings,
      {TextItem<SettingsExchange, &SettingsExchange::at>("at"),
       TextItem<SettingsExchange, &SettingsExchange::kind>("kind"),
       {"ok", [](const SettingsExchange& s) { return QVariant(s.ok ? 1 : 0); },
        [](SettingsExchange& s, const QVariant& v) { s.ok = v.toInt() != 0; }},
       TextItem<SettingsExchange, &SettingsExchange::result>("result"),
       MessageItem<0>("message1"),
       MessageItem<1>("message2"),
       MessageItem<2>("message3"),
       MessageItem<3>("message4")}};
  return table;
}

const ListTable<RecipeStep>& StepsTable() {
  static const ListTable<RecipeStep> table = {
      "unit_steps",
      "steps",
      "Step",
      &UnitRecord::steps,
      {TextItem<RecipeStep, &RecipeStep::step>("step"), TextItem<RecipeStep, &RecipeStep::result>("result"),
       TextItem<RecipeStep, &RecipeStep::reason>("reason"),
       NumberItem<RecipeStep, double, &RecipeStep::seconds>("seconds")}};
  return table;
}

}  // namespace records
