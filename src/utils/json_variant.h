#pragma once

#include <QVariant>

#include <nlohmann/json.hpp>

// Maps keep insertion order: route arguments and service answers are shown and sent in the
// order they were written.
using OrderedJson = nlohmann::ordered_json;

// Between the service's JSON and what QML reads: maps, lists, texts, booleans and numbers
// (whole numbers stay integers both ways); anything else becomes null / an invalid variant.
QVariant jsonToVariant(const OrderedJson &value);
OrderedJson variantToJson(const QVariant &value);
