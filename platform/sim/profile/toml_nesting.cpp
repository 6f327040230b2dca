#include "sim/profile/toml_nesting.h"

#include <vector>

namespace platform::sim {
namespace {

// A scan of the text, one character at a time, that knows where keys and values are.
class NestingScan {
public:
    explicit NestingScan(std::string_view text) : text_(text) {}

    TomlNesting run() {
        while (at_ < text_.size()) step(text_[at_]);
        return deepest_;
    }

private:
    // An open inline table or array: the depth of the node it is.
    struct Open {
        char bracket;
        std::size_t depth;
    };

    std::string_view text_;
    std::size_t at_ = 0, line_ = 1;
    std::size_t header_depth_ = 0;  // of the table the last [header] opened
    std::vector<Open> open_;
    bool in_key_ = true;  // a key is read before '=', a value after
    std::size_t dots_ = 0;
    std::size_t value_depth_ = 0;  // of the value being read
    TomlNesting deepest_;

    void reach(std::size_t depth) {
        if (depth > deepest_.depth) deepest_ = {depth, line_};
    }
    std::size_t table_depth() const { return open_.empty() ? header_depth_ : open_.back().depth; }
    void start_key() {
        in_key_ = true;
        dots_ = 0;
    }

    void step(char c) {
        if (c == '"' || c == '\'') return skip_string(c);
        ++at_;
        if (c == '#') return skip_comment();
        if (c == '\n') {
            ++line_;
            if (open_.empty()) start_key();
            return;
        }
        if (in_key_) return key_char(c);
        value_char(c);
    }

    void key_char(char c) {
        if (c == '.') {
            ++dots_;
        } else if (c == '=') {
            value_depth_ = table_depth() + dots_ + 1;
            reach(value_depth_);
            in_key_ = false;
        } else if (c == '[' && open_.empty()) {
            header();
        } else if (c == '}' && !open_.empty()) {
            open_.pop_back();
            in_key_ = false;  // the inline table was a value: what follows belongs to its parent
        } else if (c == '[' || c == '{') {
            // Not TOML; counted all the same, so that no text passes deeper than it is.
            open_.push_back({c, table_depth() + 1});
            reach(open_.back().depth);
        }
    }

    void value_char(char c) {
        if (c == '{' || c == '[') {
            open_.push_back({c, value_depth_});
            if (c == '{') {
                start_key();
            } else {
                value_depth_ = open_.back().depth + 1;  // its elements
                reach(value_depth_);
            }
        } else if ((c == '}' || c == ']') && !open_.empty()) {
            open_.pop_back();
        } else if (c == ',' && !open_.empty()) {
            if (open_.back().bracket == '{')
                start_key();
            else
                value_depth_ = open_.back().depth + 1;
        }
    }

    // [a.b.c] or [[a.b.c]]: a table, or a table in an array, as deep as its parts.
    void header() {
        bool array = at_ < text_.size() && text_[at_] == '[';
        if (array) ++at_;
        std::size_t parts = 1;
        while (at_ < text_.size() && text_[at_] != ']' && text_[at_] != '\n') {
            char c = text_[at_];
            if (c == '"' || c == '\'') {
                skip_string(c);
                continue;
            }
            if (c == '.') ++parts;
            ++at_;
        }
        header_depth_ = parts + (array ? 1 : 0);
        reach(header_depth_);
        start_key();
        while (at_ < text_.size() && text_[at_] == ']') ++at_;
    }

    void skip_comment() {
        while (at_ < text_.size() && text_[at_] != '\n') ++at_;
    }

    // A basic or literal string, on one line or on many; an unterminated one ends the text.
    void skip_string(char quote) {
        const std::string_view triple = quote == '"' ? R"(""")" : "'''";
        bool multi = text_.substr(at_, 3) == triple;
        at_ += multi ? 3 : 1;
        while (at_ < text_.size()) {
            char c = text_[at_];
            if (c == '\\' && quote == '"') {
                if (at_ + 1 < text_.size() && text_[at_ + 1] == '\n') ++line_;
                at_ += 2;
                continue;
            }
            if (c == '\n') {
                if (!multi) return;  // not TOML, which the library will say
                ++line_;
            }
            if (c == quote && !multi) {
                ++at_;
                return;
            }
            if (c == quote && text_.substr(at_, 3) == triple) {
                at_ += 3;
                // Up to two more quotes still belong to the string: """a"""" is a".
                for (int i = 0; i < 2 && at_ < text_.size() && text_[at_] == quote; ++i) ++at_;
                return;
            }
            ++at_;
        }
    }
};

}  // namespace

TomlNesting toml_nesting(std::string_view text) {
    return NestingScan(text).run();
}

std::string toml_nesting_refusal(std::string_view text, const std::string& name) {
    TomlNesting nesting = toml_nesting(text);
    if (nesting.depth <= kMostTomlDepth) return {};
    return name + ":" + std::to_string(nesting.line) + ": keys and tables nest deeper than " +
           std::to_string(kMostTomlDepth) + " levels";
}

}  // namespace platform::sim
