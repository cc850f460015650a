#include "import/descriptor_screens.h"

#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "common/dataset_writer.h"

namespace velkit {

std::vector<std::size_t> drop_near_constant(const DescriptorColumns& table,
                                            const std::vector<std::size_t>& candidates,
                                            const std::vector<std::size_t>& rows,
                                            std::size_t min_minority, const std::string& set_name,
                                            std::vector<Drop>& dropped) {
  if (min_minority == 0) return candidates;
  std::vector<std::size_t> kept;
  std::unordered_map<double, std::size_t> counts;
  for (std::size_t j : candidates) {
    counts.clear();
    double common = 0.0;
    std::size_t most = 0;
    for (std::size_t i : rows) {
      const double value = table.columns[j][i] == 0.0 ? 0.0 : table.columns[j][i];
      const std::size_t count = ++counts[value];
      if (count > most || (count == most && value == 0.0)) {
        most = count;
        common = value;
      }
    }
    const std::size_t minority = rows.size() - most;
    // A column of a few compounds whose values all differ is not near-constant.
    if (minority >= min_minority || most <= minority) {
      kept.push_back(j);
      continue;
    }
    const std::string share =
        std::to_string(minority) + " of " + std::to_string(rows.size()) + " " + set_name;
    dropped.push_back({j, common == 0.0 ? "non-zero in " + share
                                        : "differs from its most common value " +
                                              format_value(common) + " in " + share});
  }
  return kept;
}

namespace {

double dot(const std::vector<double>& a, const std::vector<double>& b) {
  double sum = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += a[i] * b[i];
  return sum;
}

// A coefficient of a dependency for people: a whole number when it is one to 9 digits.
std::string coefficient_text(double c) {
  const double whole = std::round(c);
  if (std::fabs(c - whole) <= 1e-9 * std::fmax(1.0, std::fabs(c))) return format_value(whole);
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", c);
  return text;
}

// "NAME = A + 2 B - 0.5 C + 3" from the coefficients of the kept columns and the constant.
std::string dependency_text(const std::string& name, const std::vector<std::string>& names,
                            const std::vector<double>& coefficients, double constant,
                            bool with_constant) {
  std::string text = name + " = ";
  bool first = true;
  auto term = [&](double c, const std::string& what) {
    const std::string size = coefficient_text(std::fabs(c));
    text += first ? (c < 0 ? "-" : "") : (c < 0 ? " - " : " + ");
    text += what.empty() ? size : (size == "1" ? what : size + " " + what);
    first = false;
  };
  for (std::size_t k = 0; k < names.size(); ++k)
    if (coefficients[k] != 0.0) term(coefficients[k], names[k]);
  if (with_constant) term(constant, "");
  return text;
}

}  // namespace

std::vector<std::size_t> drop_dependent(const DescriptorColumns& table,
                                        const std::vector<std::size_t>& candidates,
                                        const std::vector<std::size_t>& rows,
                                        const std::string& reason_suffix,
                                        std::vector<Drop>& dropped) {
  std::vector<std::size_t> kept;
  std::vector<std::vector<double>> basis;  // orthonormal, one per kept column
  std::vector<std::vector<double>> r;      // r[k][l], l <= k: the kept column k in the basis
  std::vector<double> means, norms;        // of the kept columns
  const std::size_t m = rows.size();
  std::vector<double> x(m);
  for (std::size_t j : candidates) {
    if (m < 2 || basis.size() + 1 >= m) {  // the kept columns span every centred column
      kept.push_back(j);
      continue;
    }
    double mean = 0.0;
    for (std::size_t i : rows) mean += table.columns[j][i];
    mean /= static_cast<double>(m);
    for (std::size_t t = 0; t < m; ++t) x[t] = table.columns[j][rows[t]] - mean;
    const double norm = std::sqrt(dot(x, x));
    std::vector<double> h(basis.size(), 0.0);
    double left = norm;
    // Twice is enough: a second pass when the first took away most of the column.
    for (int pass = 0; pass < 2 && !basis.empty(); ++pass) {
      for (std::size_t k = 0; k < basis.size(); ++k) {
        const double step = dot(basis[k], x);
        h[k] += step;
        for (std::size_t t = 0; t < m; ++t) x[t] -= step * basis[k][t];
      }
      const double before = left;
      left = std::sqrt(dot(x, x));
      if (left > 0.5 * before) break;
    }
    if (norm > 0.0 && left > kDependencyTolerance * norm) {
      for (double& value : x) value /= left;
      basis.push_back(x);
      h.push_back(left);
      r.push_back(h);
      means.push_back(mean);
      norms.push_back(norm);
      kept.push_back(j);
      continue;
    }
    // x = sum of basis[k] h[k] = sum of kept columns c: solve R c = h from the last row up.
    std::vector<double> c(basis.size(), 0.0);
    for (std::size_t k = basis.size(); k-- > 0;) {
      double sum = h[k];
      for (std::size_t l = k + 1; l < basis.size(); ++l) sum -= r[l][k] * c[l];
      c[k] = sum / r[k][k];
    }
    std::vector<std::string> names;
    double constant = mean, scale = std::fabs(mean);
    for (std::size_t k = 0; k < c.size(); ++k) {
      // Terms that add nothing measurable to the column are left out.
      if (std::fabs(c[k]) * norms[k] <= 1e-8 * norm) c[k] = 0.0;
      constant -= c[k] * means[k];
      scale += std::fabs(c[k] * means[k]);
      names.push_back(table.names[kept[k]]);
    }
    const bool with_constant = std::fabs(constant) > 1e-9 * std::fmax(scale, 1e-300);
    dropped.push_back(
        {j, dependency_text(table.names[j], names, c, constant, with_constant) + reason_suffix});
  }
  return kept;
}

}  // namespace velkit
