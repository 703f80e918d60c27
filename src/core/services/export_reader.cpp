#include "core/services/export_reader.h"

#include "core/services/client_service.h"
#include "core/storage/storage.h"

#include <QFile>

#include <array>
#include <string_view>

namespace export_reader {

namespace {

// Members copied as plain values; a list or object in one of them declines.
constexpr std::array<std::string_view, 10> SCALAR_MEMBERS{
    "number",      "date",   "name",  "id_code",   "address",
    "object_type", "amount", "phone", "city_code", "phones"};

bool is_scalar_member(std::string_view key) {
    for (std::string_view member : SCALAR_MEMBERS)
        if (member == key)
            return true;
    return false;
}

// Depths: 0 the file's array, 1 a record, 2 a member's value, 3 a phone
// entry, 4 a phone entry's member.
class Handler : public nlohmann::json_sax<Json> {
public:
    explicit Handler(const std::function<void(const Json&)>& on_record) : on_record_(on_record) {}

    bool null() override { return value(Json()); }
    bool boolean(bool v) override { return value(Json(v)); }
    bool number_integer(number_integer_t v) override { return value(Json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return value(Json(v)); }
    bool number_float(number_float_t v, const string_t&) override { return value(Json(v)); }
    bool string(string_t& v) override { return value(Json(std::move(v))); }
    bool binary(binary_t&) override { return false; }

    bool key(string_t& k) override {
        if (skipping_ == 0) {
            if (depth_ == 2)
                key_ = std::move(k);
            else if (depth_ == 4)
                entry_key_ = std::move(k);
        }
        return true;
    }

    bool start_object(std::size_t) override { return open(true); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    // A container starts at the current depth; `depth_` counts the levels
    // entered so far.
    bool open(bool is_object) {
        // The store refuses a file nested this deep; so does this reader.
        if (depth_ + skipping_ >= storage::MAX_NESTING)
            return false;
        if (skipping_ > 0) {
            ++skipping_;
            return true;
        }
        switch (depth_) {
        case 0: // the register must be an array
            if (is_object)
                return false;
            break;
        case 1: // an element that is no record is passed over, as the export does
            if (!is_object) {
                skipping_ = 1;
                return true;
            }
            record_ = Json::object();
            break;
        case 2: // a member's value
            if (key_ == "phones" && !is_object) {
                record_["phones"] = Json::array();
                break;
            }
            if (is_scalar_member(key_))
                return false;       // a list or object where the export expects a value
            if (key_ == "services") // only its presence matters here
                record_["services"] = Json::array();
            skipping_ = 1;
            return true;
        case 3: // a phone entry
            record_["phones"].push_back(is_object ? Json::object() : Json());
            if (!is_object) {
                skipping_ = 1;
                return true;
            }
            break;
        default: // a list or object inside a phone entry
            if (entry_key_ == "number")
                return false;
            skipping_ = 1;
            return true;
        }
        ++depth_;
        return true;
    }

    bool close() {
        if (skipping_ > 0) {
            --skipping_;
            return true;
        }
        --depth_;
        if (depth_ == 1)
            return finish_record();
        return true;
    }

    bool value(Json v) {
        if (skipping_ > 0)
            return true;
        switch (depth_) {
        case 2:
            if (is_scalar_member(key_))
                record_[key_] = std::move(v);
            else if (key_ == "services")
                record_["services"] = Json::array();
            return true;
        case 3: // a phone entry that is a plain value
            record_["phones"].push_back(Json());
            return true;
        case 4:
            if (entry_key_ == "number")
                record_["phones"].back()["number"] = std::move(v);
            return true;
        default: // a plain value in the file's array: not a record
            return depth_ == 1;
        }
    }

    bool finish_record() {
        Json probe = Json::array({record_});
        if (client_service::migrate_clients(probe))
            return false; // the export must migrate and write back first
        on_record_(record_);
        return true;
    }

    const std::function<void(const Json&)>& on_record_;
    Json record_;
    std::string key_;
    std::string entry_key_;
    int depth_ = 0;
    int skipping_ = 0;
};

} // namespace

bool read_export_records(const QString& file_path,
                         const std::function<void(const Json& record)>& on_record) {
    QFile file(file_path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    if (bytes.contains('\0')) // the parser would end there; the store refuses such a file
        return false;
    Handler handler(on_record);
    return Json::sax_parse(bytes.constBegin(), bytes.constEnd(), &handler);
}

} // namespace export_reader
