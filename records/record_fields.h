#pragma once
#include <QJsonValue>
#include <QString>
#include <QVariant>
#include <vector>

#include "records/unit_record.h"

namespace records {

// The items of a unit record by the names the database, the exports and the
// records window give them, so that all of them read and write one list.

// A single item of the record.
struct UnitField {
  const char* column;  // database column and export key
  const char* title;   // as the records window shows it
  QVariant (*get)(const UnitRecord&);
  void (*set)(UnitRecord&, const QVariant&);  // null for an item derived from the others
};

const std::vector<UnitField>& UnitFields();

// An item of one of the record's lists (labels, cold starts, updates, settings).
template <typename Item>
struct ItemField {
  const char* column;
  QVariant (*get)(const Item&);
  void (*set)(Item&, const QVariant&);
};

// One of the record's lists: a table of its own, keyed by unit id and position.
template <typename Item>
struct ListTable {
  const char* table;  // database table
  const char* key;    // export key
  const char* title;  // as the records window shows one item
  std::vector<Item> UnitRecord::*list;
  std::vector<ItemField<Item>> fields;
};

const ListTable<LabelComparison>& LabelsTable();
const ListTable<std::string>& ColdStartsTable();
const ListTable<FirmwareUpdate>& UpdatesTable();
const ListTable<SettingsExchange>& SettingsTable();
const ListTable<RecipeStep>& StepsTable();

// Calls visit(table) for each of the list tables, in the order above.
template <typename Visit>
void ForEachListTable(Visit&& visit) {
  visit(LabelsTable());
  visit(ColdStartsTable());
  visit(UpdatesTable());
  visit(SettingsTable());
  visit(StepsTable());
}

// Null values of the kinds the tables hold, typed so every driver binds them.
QVariant NullInt();

// An item's value as text ("" for null) and as JSON (null for null).
QString FieldText(const QVariant& value);
QJsonValue FieldJson(const QVariant& value);

}  // namespace records
