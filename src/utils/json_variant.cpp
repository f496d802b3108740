#include "utils/json_variant.h"

#include <cmath>

QVariant jsonToVariant(const OrderedJson &value)
{
    switch (value.type()) {
    case OrderedJson::value_t::object: {
        QVariantMap map;
        for (auto it = value.begin(); it != value.end(); ++it)
            map.insert(QString::fromStdString(it.key()), jsonToVariant(it.value()));
        return map;
    }
    case OrderedJson::value_t::array: {
        QVariantList list;
        for (const auto &item : value)
            list << jsonToVariant(item);
        return list;
    }
    case OrderedJson::value_t::string:
        return QString::fromStdString(value.get<std::string>());
    case OrderedJson::value_t::boolean:
        return value.get<bool>();
    case OrderedJson::value_t::number_integer:
        return QVariant::fromValue<qint64>(value.get<qint64>());
    case OrderedJson::value_t::number_unsigned:
        return QVariant::fromValue<quint64>(value.get<quint64>());
    case OrderedJson::value_t::number_float:
        return value.get<double>();
    default:
        return {};
    }
}

OrderedJson variantToJson(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        OrderedJson obj = OrderedJson::object();
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            obj[it.key().toStdString()] = variantToJson(it.value());
        return obj;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        OrderedJson arr = OrderedJson::array();
        for (const QVariant &item : value.toList())
            arr.push_back(variantToJson(item));
        return arr;
    }
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        // QML hands whole numbers over as doubles; keep them integers.
        const double d = value.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
            return qint64(d);
        return d;
    }
    case QMetaType::QString:
        return value.toString().toStdString();
    default:
        if (!value.isValid() || value.isNull())
            return nullptr;
        return value.toString().toStdString();
    }
}
