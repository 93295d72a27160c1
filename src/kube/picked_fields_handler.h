#pragma once

// What every reader of a few fields of a list as it arrives does with
// Boost.JSON's push parser (basic_parser): keys and strings gathered across
// the pieces they come in, everything else passed over. The reader derives
// from it (CRTP) and supplies where it is and what it keeps:
//   bool Open(bool array, error_code& ec);  // an object or array begins
//   bool Close();                           // it ends
//   std::string* Wanted();                  // the field the string fills, or nullptr
// and reads current_key_ (the key of the value being read).

#include <boost/json/string_view.hpp>
#include <boost/system/error_code.hpp>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvex::kube {

template <class Reader>
class PickedFieldsHandler {
 public:
  using string_view = boost::json::string_view;
  using error_code = boost::system::error_code;

  static constexpr std::size_t max_object_size = std::size_t(-1);
  static constexpr std::size_t max_array_size = std::size_t(-1);
  static constexpr std::size_t max_key_size = std::size_t(-1);
  static constexpr std::size_t max_string_size = std::size_t(-1);

  bool on_document_begin(error_code&) { return true; }
  bool on_document_end(error_code&) { return true; }
  bool on_object_begin(error_code& ec) { return reader().Open(false, ec); }
  bool on_object_end(std::size_t, error_code&) { return reader().Close(); }
  bool on_array_begin(error_code& ec) { return reader().Open(true, ec); }
  bool on_array_end(std::size_t, error_code&) { return reader().Close(); }
  bool on_key_part(string_view s, std::size_t, error_code&) {
    key_.append(s.data(), s.size());
    return true;
  }
  bool on_key(string_view s, std::size_t, error_code&) {
    key_.append(s.data(), s.size());
    current_key_.swap(key_);
    key_.clear();
    return true;
  }
  bool on_string_part(string_view s, std::size_t, error_code&) {
    if (reader().Wanted()) text_.append(s.data(), s.size());
    return true;
  }
  bool on_string(string_view s, std::size_t, error_code&) {
    if (std::string* field = reader().Wanted()) {
      text_.append(s.data(), s.size());
      field->swap(text_);
      text_.clear();
    }
    return true;
  }
  bool on_number_part(string_view, error_code&) { return true; }
  bool on_int64(int64_t, string_view, error_code&) { return true; }
  bool on_uint64(uint64_t, string_view, error_code&) { return true; }
  bool on_double(double, string_view, error_code&) { return true; }
  bool on_bool(bool, error_code&) { return true; }
  bool on_null(error_code&) { return true; }
  bool on_comment_part(string_view, error_code&) { return true; }
  bool on_comment(string_view, error_code&) { return true; }

 protected:
  std::string current_key_;

 private:
  Reader& reader() { return static_cast<Reader&>(*this); }

  std::string key_;
  std::string text_;
};

}  // namespace tarvex::kube
