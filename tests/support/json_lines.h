// JSON lines checked against a JSON Schema document (draft 7), with a validator library.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <valijson/adapters/nlohmann_json_adapter.hpp>
#include <valijson/schema.hpp>
#include <valijson/schema_parser.hpp>
#include <valijson/validator.hpp>

namespace kelvo_test {

class JsonLineSchema {
public:
    explicit JsonLineSchema(const std::string& schema_file) {
        std::ifstream in(schema_file);
        nlohmann::json document = nlohmann::json::parse(in);
        valijson::SchemaParser parser(valijson::SchemaParser::kDraft7);
        valijson::adapters::NlohmannJsonAdapter adapter(document);
        parser.populateSchema(adapter, schema_);
    }

    // "" when `line` is one JSON object the schema accepts, else why not.
    std::string Problems(const std::string& line) const {
        nlohmann::json value = nlohmann::json::parse(line, nullptr, false);
        if (value.is_discarded()) return "not JSON: " + line;
        valijson::Validator validator;
        valijson::ValidationResults results;
        valijson::adapters::NlohmannJsonAdapter adapter(value);
        if (validator.validate(schema_, adapter, &results)) return "";
        std::ostringstream why;
        why << line << ":";
        valijson::ValidationResults::Error error;
        while (results.popError(error)) {
            why << "\n  ";
            for (const auto& piece : error.context) why << piece;
            why << ": " << error.description;
        }
        return why.str();
    }

private:
    valijson::Schema schema_;
};

// The lines of `text` parsed as JSON (a line that is not JSON becomes a discarded value).
inline std::vector<nlohmann::json> JsonLines(const std::string& text) {
    std::vector<nlohmann::json> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(nlohmann::json::parse(line, nullptr, false));
    return out;
}

}  // namespace kelvo_test
