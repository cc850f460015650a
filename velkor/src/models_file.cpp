#include "models_file.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "keyword_lines.h"
#include "shard.h"
#include "whole_file.h"

namespace velkor {

namespace {

constexpr const char* kMagic = "velkor-models 1";

__attribute__((format(printf, 2, 3))) void append(std::string& text, const char* format, ...) {
  std::va_list values;
  va_start(values, format);
  std::va_list again;
  va_copy(again, values);
  const int length = std::vsnprintf(nullptr, 0, format, values);
  va_end(values);
  if (length > 0) {
    std::string line(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(line.data(), line.size(), format, again);
    line.pop_back();
    text += line;
  }
  va_end(again);
}

struct Closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::string models_file_name(const std::string& report_file) { return report_file + ".models"; }

std::uint64_t data_set_fingerprint(const DataSet& data) {
  const int counts[] = {data.m, data.n};
  std::uint64_t hash = fnv1a(counts, sizeof counts, fnv1a_start);
  hash = fnv1a(data.names.data(), data.names.size(), hash);
  hash = fnv1a(data.x.data(), sizeof(double) * data.x.size(), hash);
  return fnv1a(data.y.data(), sizeof(double) * data.y.size(), hash);
}

std::optional<std::uint64_t> file_fingerprint(const std::string& path, std::uint64_t* bytes) {
  std::unique_ptr<std::FILE, Closer> in(std::fopen(path.c_str(), "rb"));
  if (!in) return std::nullopt;
  std::uint64_t hash = fnv1a_start;
  std::uint64_t total = 0;
  char buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, in.get())) > 0) {
    hash = fnv1a(buffer, got, hash);
    total += got;
  }
  if (std::ferror(in.get())) return std::nullopt;
  if (bytes) *bytes = total;
  return hash;
}

bool write_models_file(std::FILE* out, const ModelsFile& f) {
  std::string text;
  append(text, "%s\n", kMagic);
  append(text, "report-bytes %" PRIu64 "\n", f.report_bytes);
  append(text, "report-fingerprint %016" PRIx64 "\n", f.report_fingerprint);
  append(text, "data-fingerprint %016" PRIx64 "\n", f.data_fingerprint);
  const Parameters& p = f.parameters;
  // The letter as a number: any byte can stand behind the count in a parameter block.
  append(text, "parameters %i %a %i %i %a %i\n", static_cast<unsigned char>(p.algorithm), p.max,
         p.use, p.remove, p.min, p.start_no);
  if (f.answers.seed) append(text, "seed %" PRIu64 "\n", *f.answers.seed);
  if (!f.answers.certain_descriptors.empty()) {
    text += "certain";
    for (int d : f.answers.certain_descriptors) append(text, " %i", d);
    text += "\n";
  }
  if (f.answers.genes_kept) append(text, "genes-kept %i\n", *f.answers.genes_kept);
  if (f.answers.mutation_period) append(text, "mutation-period %a\n", *f.answers.mutation_period);
  for (const ModelSummary& m : f.models) {
    append(text, "model %i %i %a ", m.m, m.k, m.r2);
    if (m.q2_defined) {
      append(text, "%a", m.q2);
    } else {
      text += "undefined";
    }
    append(text, " %a %a %a %a %a ", m.r, m.se, m.f, m.t_crit, m.f_crit);
    if (m.r_max) {
      append(text, "%a\n", *m.r_max);
    } else {
      text += "none\n";
    }
    append(text, "constant %a %a\n", m.coefficients[0], m.errors[0]);
    for (int z = 0; z < m.k; ++z) {
      append(text, "descriptor %i %i %a %a %s\n", m.first_columns[z], m.columns[z],
             m.coefficients[z + 1], m.errors[z + 1], m.names[z].c_str());
    }
  }
  append(text, "fingerprint %016" PRIx64 "\n", fnv1a(text.data(), text.size(), fnv1a_start));
  text += "end\n";
  std::fwrite(text.data(), 1, text.size(), out);
  return std::fflush(out) == 0 && !std::ferror(out);
}

namespace {

class ModelsReader : public KeywordLineReader {
 public:
  ModelsReader(std::FILE* in, std::string& error) : KeywordLineReader(in), error_(error) {}

  bool is(const char* keyword, std::size_t values) const {
    return words().size() == values + 1 && words()[0] == keyword;
  }

  bool count(std::size_t word, std::uint64_t& value, int base = 10) {
    return parse_count(words()[word], value, base) || bad(word);
  }

  bool integer(std::size_t word, int& value) {
    return parse_int(words()[word], value) || bad(word);
  }

  bool number(std::size_t word, double& value) {
    return parse_double(words()[word], value) || bad(word);
  }

  bool fail(const std::string& why) {
    error_ = "line " + std::to_string(line_no()) + ": " + why;
    return false;
  }

 private:
  bool bad(std::size_t word) { return fail("'" + words()[word] + "' can not be read"); }

  std::string& error_;
};

bool read_model(ModelsReader& r, ModelSummary& m) {
  const std::vector<std::string>& w = r.words();
  if (!r.integer(1, m.m) || !r.integer(2, m.k) || m.k < 1 || !r.number(3, m.r2)) return false;
  m.q2_defined = w[4] != "undefined";
  if (m.q2_defined && !r.number(4, m.q2)) return false;
  if (!r.number(5, m.r) || !r.number(6, m.se) || !r.number(7, m.f) || !r.number(8, m.t_crit) ||
      !r.number(9, m.f_crit))
    return false;
  if (w[10] != "none") {
    double r_max = 0.0;
    if (!r.number(10, r_max)) return false;
    m.r_max = r_max;
  }
  m.coefficients.assign(1, 0.0);
  m.errors.assign(1, 0.0);
  if (!r.next_line() || !r.is("constant", 2)) return r.fail("the model's constant line is missing");
  if (!r.number(1, m.coefficients[0]) || !r.number(2, m.errors[0])) return false;
  for (int z = 0; z < m.k; ++z) {
    if (!r.next_line() || !r.is("descriptor", 5))
      return r.fail("the model's descriptor line is missing");
    int first = 0;
    int column = 0;
    double c = 0.0;
    double e = 0.0;
    if (!r.integer(1, first) || !r.integer(2, column) || !r.number(3, c) || !r.number(4, e))
      return false;
    m.first_columns.push_back(first);
    m.columns.push_back(column);
    m.coefficients.push_back(c);
    m.errors.push_back(e);
    m.names.push_back(r.words()[5]);
  }
  return true;
}

bool read_lines(ModelsReader& r, ModelsFile& f) {
  if (!r.next_line() || r.words().size() != 2 || r.words()[0] + " " + r.words()[1] != kMagic)
    return r.fail("this is not a models file of this velkor");
  if (!r.next_line() || !r.is("report-bytes", 1) || !r.count(1, f.report_bytes) || !r.next_line() ||
      !r.is("report-fingerprint", 1) || !r.count(1, f.report_fingerprint, 16) || !r.next_line() ||
      !r.is("data-fingerprint", 1) || !r.count(1, f.data_fingerprint, 16) || !r.next_line() ||
      !r.is("parameters", 6))
    return r.fail("its head is not the one velkor writes");
  int letter = 0;
  Parameters& p = f.parameters;
  if (!r.integer(1, letter) || !r.number(2, p.max) || !r.integer(3, p.use) ||
      !r.integer(4, p.remove) || !r.number(5, p.min) || !r.integer(6, p.start_no))
    return false;
  p.algorithm = static_cast<char>(letter);
  for (;;) {
    if (!r.next_line()) return r.fail("it ends before its 'end' line");
    const std::vector<std::string>& w = r.words();
    if (r.is("fingerprint", 1)) {
      const std::uint64_t expected = r.fingerprint_before_line();
      std::uint64_t written = 0;
      if (!r.count(1, written, 16)) return false;
      if (written != expected)
        return r.fail("its text is not the text velkor wrote: it has been edited or damaged");
      if (!r.next_line() || !r.is("end", 0)) return r.fail("the 'end' line is missing");
      if (r.next_line()) return r.fail("a line follows the end");
      return true;
    }
    if (r.is("seed", 1)) {
      std::uint64_t seed = 0;
      if (!r.count(1, seed)) return false;
      f.answers.seed = seed;
    } else if (!w.empty() && w[0] == "certain") {
      for (std::size_t i = 1; i < w.size(); ++i) {
        int d = 0;
        if (!r.integer(i, d)) return false;
        f.answers.certain_descriptors.push_back(d);
      }
    } else if (r.is("genes-kept", 1)) {
      int kept = 0;
      if (!r.integer(1, kept)) return false;
      f.answers.genes_kept = kept;
    } else if (r.is("mutation-period", 1)) {
      double period = 0.0;
      if (!r.number(1, period)) return false;
      f.answers.mutation_period = period;
    } else if (r.is("model", 10)) {
      f.models.emplace_back();
      if (!read_model(r, f.models.back())) return false;
    } else {
      return r.fail("this line is not one velkor writes");
    }
  }
}

}  // namespace

std::optional<ModelsFile> read_models_file(std::FILE* in, std::string& error) {
  ModelsFile f;
  ModelsReader r(in, error);
  if (!read_lines(r, f)) return std::nullopt;
  return f;
}

bool put_models_file(const std::string& report_file, std::uint64_t data_fingerprint,
                     const Parameters& params, const SearchResult& result, std::string& error) {
  ModelsFile f;
  const std::optional<std::uint64_t> report = file_fingerprint(report_file, &f.report_bytes);
  if (!report) {
    error = "the report can not be read back";
    return false;
  }
  f.report_fingerprint = *report;
  f.data_fingerprint = data_fingerprint;
  f.parameters = params;
  f.answers = result.answers;
  f.models = result.models;
  return write_whole_file(
      models_file_name(report_file), [&](std::FILE* out) { return write_models_file(out, f); },
      error);
}

}  // namespace velkor
