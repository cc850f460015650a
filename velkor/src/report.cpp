#include "report.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "cross_products.h"
#include "failure.h"
#include "fit_stats.h"
#include "validation.h"

namespace velkor {

namespace {

// "*" marks a coefficient that is not significant. An infinite or NaN t loses the strict
// comparison and stays unmarked.
const char* mark(double t_crit, double t) { return t_crit > std::fabs(t) ? "*" : ""; }

void print_constant_row(std::FILE* out, const BlockStyle& style, const ReportedModel& model) {
  const double* c = model.c;
  const double* errors = model.errors;
  const double t = c[0] / errors[0];
  if (style.exponent) {
    std::fprintf(out, "%-20s%s\t%7e\t%7e\t%7lf\n", "Constante ", mark(model.t_crit, t), c[0],
                 errors[0], t);
  } else {
    std::fprintf(out, "%-20s%s\t%7lf\t%7lf\t%7lf\n", "Constante ", mark(model.t_crit, t), c[0],
                 errors[0], t);
  }
}

// One row per descriptor. The name is written before v2 is computed, so a failure of that
// computation shows between the name and the numbers.
void print_descriptor_rows(std::FILE* out, const BlockStyle& style, const NameList& names,
                           const ReportedModel& model, bool from_products, std::string& failure) {
  const bool with_v2 = !style.single && style.v2_in_rows;
  const int k = model.k;
  for (int z = 0; z < k; ++z) {
    prdesc(out, names, model.columns[z]);
    const double coefficient = model.c[z + 1];
    const double error = model.errors[z + 1];
    const double t = coefficient / error;
    const char* sign = mark(model.t_crit, t);
    if (with_v2) {
      std::optional<double> fast;
      if (from_products) fast = vnitrni_r2_from_products(*model.products, model.columns, k, z + 2);
      const double v2 = fast ? *fast : vnitrni_r2(model.design, model.m, k + 1, z + 2, failure);
      print_failure(out, failure);
      if (style.exponent) {
        std::fprintf(out, "%s\t%7e\t%7e\t%7lf\t%7lf\n", sign, coefficient, error, t, v2);
      } else {
        std::fprintf(out, "%s\t%7lf\t%7lf\t%7lf\t%7lf\n", sign, coefficient, error, t, v2);
      }
    } else if (style.exponent) {
      std::fprintf(out, "%s\t%7e\t%7e\t%7lf\n", sign, coefficient, error, t);
    } else {
      std::fprintf(out, "%s\t%7lf\t%7lf\t%7lf\n", sign, coefficient, error, t);
    }
  }
}

// The model without its constant, shown (with a pause, also in batch runs) when it fits better.
void print_no_constant(Run& run, const ReportedModel& model, bool from_products,
                       std::string& failure, ModelSummary& summary) {
  std::optional<NoConstantFit> fast;
  if (from_products) fast = nokonst_from_products(*model.products, model.y, model.columns, model.k);
  const NoConstantFit zero =
      fast ? *fast : nokonst(model.design, model.y, model.m, model.k + 1, failure);
  print_failure(run.out, failure);
  if (!zero.compared || !(zero.r2 > model.r2)) return;
  summary.no_constant_better = true;
  summary.no_constant_r2 = zero.r2;
  summary.no_constant_se = zero.se;
  summary.no_constant_f = zero.f;
  std::fprintf(run.out, "\nModel without constant is B E T E R !!!\n");
  std::fprintf(run.out, "\n*Multiple r: %7lf\tr-squared: %7lf", std::sqrt(zero.r2), zero.r2);
  std::fprintf(run.out, "\tSE: %7lf\tF: %7lf\n\n", zero.se, zero.f);
  std::fflush(run.out);
  run.pause();
}

ModelSummary start_summary(const NameList& names, const ReportedModel& model) {
  ModelSummary summary;
  summary.columns.assign(model.columns, model.columns + model.k);
  summary.first_columns = summary.columns;
  for (int column : summary.columns) summary.names.emplace_back(name_at(names, column));
  summary.coefficients.assign(model.c, model.c + model.k + 1);
  summary.errors.assign(model.errors, model.errors + model.k + 1);
  summary.m = model.m;
  summary.k = model.k;
  summary.r2 = model.r2;
  summary.r = std::sqrt(model.r2);
  summary.t_crit = model.t_crit;
  summary.f_crit = model.f_crit;
  return summary;
}

}  // namespace

ModelSummary print_model_block(Run& run, const BlockStyle& style, const NameList& names,
                               const ReportedModel& model) {
  std::FILE* out = run.out;
  const int m = model.m;
  const int k = model.k;
  const double r2 = model.r2;
  std::string failure;
  ModelSummary summary = start_summary(names, model);
  const bool from_products = run.fast_fits && model.products != nullptr;
  if (style.clear && !run.batch()) {
    std::fflush(out);
    run.clear_screen();
  }
  std::fprintf(out, "%s", style.title);
  if (!style.single && style.undefined_line && (r2 < 0.0 || r2 > 1.0)) {
    std::fprintf(out, "U n d e f i n e d corellation coefficient !!!\n");
  }
  std::fprintf(out, "\nMultiple r: %7lf\tr-squared: %7lf", std::sqrt(r2), r2);
  const double se =
      model.se ? *model.se : stanerror(model.design, model.y, model.c, m, k + 1, failure);
  print_failure(out, failure);
  const double f = (m - k - 1) * r2 / (k * (1.0 - r2));
  summary.se = se;
  summary.f = f;
  if (style.single) {
    std::fprintf(out, "\tSE: %7lf\tF: %7lf\n\n\n", se, f);
  } else {
    std::fprintf(out, "\tSE: %7lf\tF: %7lf\n\n", se, f);
  }
  print_no_constant(run, model, from_products, failure, summary);
  std::fprintf(out, "t-crit: %.3lf \t  \tF-crit: %.3lf\t\t[n = %i; k = %i; p = 0.05]\n\n",
               model.t_crit, model.f_crit, m, k);
  // A Q2 that could not be computed is shown as such, never as its failure code.
  bool q2_failed = false;
  const double q2 = run.fast_fits
                        ? crossvalid(model.design, model.y, m, k + 1, failure, &q2_failed)
                        : crossvalid_refits(model.design, model.y, m, k + 1, failure, &q2_failed);
  print_failure(out, failure);
  summary.q2 = q2;
  summary.q2_defined = !q2_failed;
  if (style.single) {
    if (q2_failed) {
      std::fprintf(out, "Q-squared: undefined\n\n");
    } else {
      std::fprintf(out, "Q-squared: %7lf\n\n", q2);
    }
    std::fprintf(out, "%-20s\tCoefficient\tError\t\tStudent t\n\n\n", "Descriptor ");
  } else {
    const double r_max = from_products ? incorrel_from_products(*model.products, model.columns, k)
                                       : incorrel(model.design, m, k + 1, failure);
    print_failure(out, failure);
    summary.r_max = r_max;
    if (q2_failed) {
      std::fprintf(out, "Highest inter-pairwise r: %lf\t\tQ-squared: undefined\n\n", r_max);
    } else {
      std::fprintf(out, "Highest inter-pairwise r: %lf\t\tQ-squared: %7lf\n\n", r_max, q2);
    }
    std::fprintf(out, "%-20s\tCoefficient\tError\t\tStudent t\tv2\n\n\n", "Descriptor ");
  }
  print_constant_row(out, style, model);
  print_descriptor_rows(out, style, names, model, from_products, failure);
  std::fflush(out);
  run.check_report();
  return summary;
}

}  // namespace velkor
