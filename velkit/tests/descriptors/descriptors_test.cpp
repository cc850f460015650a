// velkit descriptors end to end: the built program on the shared Gaussian logs, compared with
// what karvent prints for the same log and atom, and on the example series of hypohalous acids
// joined with its activities and run by velkor.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using velkit_test::fields_of;
using velkit_test::file_exists;
using velkit_test::read_whole_file;
using velkit_test::shell_quoted;
using velkit_test::write_whole_file;

struct ProgramRun {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

std::string temp_path(const std::string& name) {
  static int counter = 0;
  return ::testing::TempDir() + "velkit_descriptors_" + std::to_string(::getpid()) + "_" +
         std::to_string(counter++) + "_" + name;
}

ProgramRun run(const std::string& program, const std::vector<std::string>& args) {
  const std::string err_path = temp_path("stderr");
  std::string command = shell_quoted(program);
  for (const std::string& arg : args) command += " " + shell_quoted(arg);
  command += " </dev/null 2>" + shell_quoted(err_path);
  ProgramRun result;
  result.status = velkit_test::run_for_output(command, result.out);
  result.err = read_whole_file(err_path);
  std::remove(err_path.c_str());
  return result;
}

ProgramRun velkit(std::vector<std::string> args) {
  args.insert(args.begin(), "descriptors");
  return run(VELKIT_BIN, args);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// The CSV written by velkit: the header and one map of column -> cell per row, by id.
struct Csv {
  std::vector<std::string> header;
  std::map<std::string, std::map<std::string, std::string>> rows;
};

Csv read_csv(const std::string& path) {
  Csv csv;
  const std::vector<std::string> lines = lines_of(read_whole_file(path));
  if (lines.empty()) return csv;
  csv.header = fields_of(lines[0], ',');
  for (std::size_t r = 1; r < lines.size(); ++r) {
    const std::vector<std::string> cells = fields_of(lines[r], ',');
    for (std::size_t c = 0; c < cells.size() && c < csv.header.size(); ++c) {
      csv.rows[cells[0]][csv.header[c]] = cells[c];
    }
  }
  return csv;
}

// A value of the table as karvent prints its numbers ("%f").
std::string printed(const std::string& cell) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", std::strtod(cell.c_str(), nullptr));
  return text;
}

// What karvent prints for `log` and the atom: its row of "print N" split at the tabs, and the
// two sums of "print sume".
struct KarventValues {
  std::string occupied, virtual_, charge, occupied_sum, virtual_sum;
};

KarventValues karvent_values(const std::string& log, int atom) {
  KarventValues values;
  const std::vector<std::string> row =
      fields_of(run(KARVENT_BIN, {log, "print", std::to_string(atom)}).out, '\t');
  if (row.size() == 9) {  // number, "", proton, "", occupied, "", virtual, "", charge
    values.occupied = row[4];
    values.virtual_ = row[6];
    values.charge = row[8].substr(0, row[8].find('\n'));
  }
  const std::string sums = run(KARVENT_BIN, {log, "print", "sume"}).out;
  const std::size_t first = sums.find("orbit.: ") + 8;
  values.occupied_sum = sums.substr(first, sums.find(' ', first) - first);
  const std::size_t second = sums.find("orbit.: ", first) + 8;
  values.virtual_sum = sums.substr(second, sums.find('\n', second) - second);
  return values;
}

// E(HOMO) and E(LUMO) read a second way: the last "occ. eigenvalues" value and the first
// "virt. eigenvalues" value printed after the optimisation marker.
std::pair<double, double> frontier_from_summary(const std::string& log) {
  double homo = NAN;
  double lumo = NAN;
  bool after_marker = false;
  for (std::string line : lines_of(read_whole_file(log))) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(" Optimization completed", 0) == 0) after_marker = true;
    if (!after_marker) continue;
    const std::size_t dashes = line.find("eigenvalues --");
    if (dashes == std::string::npos) continue;
    const std::vector<std::string> words = fields_of(line.substr(dashes + 14), ' ');
    std::vector<double> numbers;
    for (const std::string& word : words) {
      if (!word.empty()) numbers.push_back(std::strtod(word.c_str(), nullptr));
    }
    if (line.find("occ. eigenvalues") != std::string::npos && !numbers.empty()) {
      homo = numbers.back();
    } else if (line.find("virt. eigenvalues") != std::string::npos && !numbers.empty()) {
      lumo = numbers.front();
      break;
    }
  }
  return {homo, lumo};
}

std::string shared_log(const std::string& name) {
  return std::string(QSAR_SHARED_DATA) + "/gaussian/all/" + name;
}

// Written into the build tree by karvent's fixture generator (it needs Python 3).
const std::string kSeries = VELKIT_SERIES;
const std::vector<std::string> kSeriesLogs = {kSeries + "/H2O.log", kSeries + "/HOF.log",
                                              kSeries + "/HOCl.log", kSeries + "/HOBr.log"};

bool series_written() { return std::ifstream(kSeries + "/HOBr.log").good(); }

#define SKIP_WITHOUT_SERIES() \
  if (!series_written()) GTEST_SKIP() << "the example series was not written: " << kSeries

// ---------------------------------------------------------------------------
// The shared logs that karvent reads fully
// ---------------------------------------------------------------------------

TEST(Descriptors, SharedLogsGiveWhatKarventPrints) {
  struct Case {
    const char* log;
    std::vector<std::string> choice;  // --atom N or --pattern ...
    int atom;                         // the atom karvent reports
  };
  const Case cases[] = {
      {"spliced/dvb_g03_opt_popfull_spliced.log", {"--atom", "1"}, 1},
      {"spliced/dvb_g16_opt_popfull_spliced.log", {"--atom", "20"}, 20},
      // Bonds 1-2 1-6 1-7 2-3 2-4 2-5: the carboxyl carbon 1 and the methyl carbon 2.
      {"spliced/acetate_g09_opt_popfull_uppercased.log", {"--pattern", "C", "O", "O"}, 1},
      {"g09/acetate_wb97xd-6311ppgss_smd_opt_freq_popfull.log",
       {"--pattern", "C", "H", "H", "H"},
       2},
      // Two CH2 ends (10 and 16): --first takes the one karvent reports, 16.
      {"spliced/dvb_g03_opt_popfull_spliced.log", {"--pattern", "C", "H", "H", "--first"}, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    const std::string log = shared_log(c.log);
    if (!file_exists(log)) GTEST_SKIP() << "shared log absent: " << log;
    const std::string out = temp_path("shared.csv");
    std::vector<std::string> args{log, "-o", out};
    args.insert(args.end(), c.choice.begin(), c.choice.end());
    const ProgramRun r = velkit(args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const Csv csv = read_csv(out);
    ASSERT_EQ(csv.rows.size(), 1u);
    const std::map<std::string, std::string>& row = csv.rows.begin()->second;
    const KarventValues karvent = karvent_values(log, c.atom);
    EXPECT_EQ(printed(row.at("atom_Socc")), karvent.occupied);
    EXPECT_EQ(printed(row.at("atom_Svirt")), karvent.virtual_);
    EXPECT_EQ(printed(row.at("atom_q")), karvent.charge);
    EXPECT_EQ(printed(row.at("Socc_total")), karvent.occupied_sum);
    EXPECT_EQ(printed(row.at("Svirt_total")), karvent.virtual_sum);
    const auto [homo, lumo] = frontier_from_summary(log);
    const double mu = (homo + lumo) / 2;
    const double eta = (lumo - homo) / 2;
    const std::map<std::string, double> expected = {
        {"E_HOMO_Eh", homo}, {"E_LUMO_Eh", lumo}, {"gap_Eh", lumo - homo},
        {"mu_Eh", mu},       {"eta_Eh", eta},     {"omega_Eh", mu * mu / (2 * eta)}};
    for (const auto& [column, value] : expected) {
      EXPECT_NEAR(std::strtod(row.at(column).c_str(), nullptr), value, 1e-12) << column;
    }
  }
}

// A log that karvent refuses is skipped with karvent's own message.
TEST(Descriptors, SkippedLogsCarryKarventsReason) {
  const std::vector<std::string> refused = {
      "g03/pyrrole_b3pw91-6311g_opt_popregular.log", "g03/dvb_b3lyp-sto3g_opt.log",
      "g03/water_mp4-sto3g_sp_popfull.log",
      "g03/acetonitrile_cation_uhf-631gs_zmatrix_opt_freq.log",
      "g16/dvb_cation_ub3lyp-sto3g_sp_popfull.log"};
  const std::string good = shared_log("spliced/acetate_g09_opt_popfull_uppercased.log");
  if (!file_exists(good)) GTEST_SKIP() << "shared log absent: " << good;
  std::vector<std::string> args{good};
  for (const std::string& name : refused) args.push_back(shared_log(name));
  const std::string out = temp_path("skipped.csv");
  args.insert(args.end(), {"--atom", "1", "-o", out});
  const ProgramRun r = velkit(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("6 logs read, 1 gave a row, 5 skipped"), std::string::npos) << r.out;
  for (const std::string& name : refused) {
    SCOPED_TRACE(name);
    std::string reason = run(KARVENT_BIN, {shared_log(name), "print"}).out;
    reason.pop_back();
    for (char& c : reason) c = c == '\n' ? ' ' : c;
    EXPECT_NE(r.out.find("  skipped " + shared_log(name) + ": " + reason + "\n"), std::string::npos)
        << r.out;
  }
}

// ---------------------------------------------------------------------------
// The example series
// ---------------------------------------------------------------------------

TEST(Descriptors, SeriesTableHoldsKarventsValuesOfTheMatchedOxygen) {
  SKIP_WITHOUT_SERIES();
  const std::string out = temp_path("series.csv");
  std::vector<std::string> args = kSeriesLogs;
  args.insert(args.end(), {"--pattern", "O", "H", "A", "--label", "O", "-o", out});
  const ProgramRun r = velkit(args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "velkit descriptors: 4 logs read, 4 gave a row, 0 skipped\nwrote " + out +
                       ": 4 rows, 12 columns\n");
  const Csv csv = read_csv(out);
  EXPECT_EQ(csv.header, (std::vector<std::string>{"id", "O_Socc", "O_Svirt", "O_q", "Socc_total",
                                                  "Svirt_total", "E_HOMO_Eh", "E_LUMO_Eh", "gap_Eh",
                                                  "mu_Eh", "eta_Eh", "omega_Eh"}));
  // The rows in the order of the logs.
  const std::vector<std::string> lines = lines_of(read_whole_file(out));
  ASSERT_EQ(lines.size(), 5u);
  for (std::size_t i = 0; i < kSeriesLogs.size(); ++i) {
    const std::string id = fields_of(lines[i + 1], ',')[0];
    SCOPED_TRACE(id);
    EXPECT_EQ(kSeriesLogs[i], kSeries + "/" + id + ".log");
    const KarventValues karvent = karvent_values(kSeriesLogs[i], 1);
    const std::map<std::string, std::string>& row = csv.rows.at(id);
    EXPECT_EQ(printed(row.at("O_Socc")), karvent.occupied);
    EXPECT_EQ(printed(row.at("O_Svirt")), karvent.virtual_);
    EXPECT_EQ(printed(row.at("O_q")), karvent.charge);
    EXPECT_EQ(printed(row.at("Svirt_total")), karvent.virtual_sum);
  }
  // Water's frontier orbitals 5 and 6 of the generator: -0.39262 and 0.58185.
  EXPECT_EQ(csv.rows.at("H2O").at("E_HOMO_Eh"), "-0.39262");
  EXPECT_EQ(csv.rows.at("H2O").at("E_LUMO_Eh"), "0.58185");
  EXPECT_EQ(csv.rows.at("H2O").at("eta_Eh"), "0.487235");
}

// The velkor data set read back as velkor's layout: the parameter block, the names, the rows.
struct DataSet {
  std::vector<std::string> block;
  std::vector<std::string> names;
  std::vector<std::vector<double>> x;
  std::vector<double> y;
};

DataSet read_data_set(const std::string& path) {
  DataSet set;
  const std::vector<std::string> lines = lines_of(read_whole_file(path));
  std::size_t i = 0;
  while (i < lines.size() && lines[i] != "X") set.block.push_back(lines[i++]);
  if (++i < lines.size()) set.names = fields_of(lines[i++], '\t');
  for (; i < lines.size() && lines[i] != "Y"; ++i) {
    std::vector<double> row;
    for (const std::string& cell : fields_of(lines[i], '\t'))
      row.push_back(std::strtod(cell.c_str(), nullptr));
    set.x.push_back(row);
  }
  for (++i; i < lines.size(); ++i) set.y.push_back(std::strtod(lines[i].c_str(), nullptr));
  return set;
}

double pearson_r(const std::vector<double>& a, const std::vector<double>& b) {
  double ma = 0, mb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    ma += a[i] / static_cast<double>(a.size());
    mb += b[i] / static_cast<double>(b.size());
  }
  double sab = 0, saa = 0, sbb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  return sab / std::sqrt(saa * sbb);
}

// The series joined with its activities, the ids missing on either side listed, and the velkor
// batch run of the result: forward selection of one descriptor ends on the column with the
// highest |r| against the activity, r worked out here from the written values.
TEST(Descriptors, SeriesJoinedWithActivitiesRunsInVelkor) {
  SKIP_WITHOUT_SERIES();
  const std::string activities = temp_path("activities.csv");
  // The series' own table, with a compound that has no log and one whose activity is missing;
  // HOBr has no row in it. Semicolons, CR LF, a byte-order mark, a quoted id.
  write_whole_file(activities,
                   "\xEF\xBB\xBF"
                   "compound;pKa;note\r\n\"H2O\";15.7;water\r\nHOF;6.1;\r\nHOCl;7.5;\r\n"
                   "HOI;10.5;no log\r\nHOAt;NA;\r\n");
  const std::string out = temp_path("series.txt");
  std::vector<std::string> args = kSeriesLogs;
  args.insert(args.end(),
              {"--pattern", "O", "H", "A", "--label", "O", "--activities", activities, "--id",
               "compound", "--activity", "2", "-o", out, "--strategy", "f", "--size", "1"});
  const ProgramRun r = velkit(args);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("  left out of " + activities +
                       ": row 6 (HOAt): the activity 'NA' is not a number\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  no activity for: HOBr\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  no log row for: HOI\n"), std::string::npos) << r.out;
  const DataSet set = read_data_set(out);
  EXPECT_EQ(set.block, (std::vector<std::string>{"3", "11f", "0.8", "1", "0", "0.8", "1"}));
  ASSERT_EQ(set.names.size(), 11u);
  ASSERT_EQ(set.x.size(), 3u);
  EXPECT_EQ(set.y, (std::vector<double>{15.7, 6.1, 7.5}));
  // The compound list in the layout velkit validate reads, with each compound's log and the
  // training set's fingerprint (FNV-1a of 15.7, 6.1, 7.5, worked out here).
  std::uint64_t fingerprint = 0xcbf29ce484222325ULL;
  for (double activity : {15.7, 6.1, 7.5}) {
    unsigned char bytes[sizeof activity];
    std::memcpy(bytes, &activity, sizeof activity);
    for (unsigned char byte : bytes) fingerprint = (fingerprint ^ byte) * 0x100000001b3ULL;
  }
  char fingerprint_text[80];
  std::snprintf(fingerprint_text, sizeof fingerprint_text,
                "# training 3 compounds, activities fingerprint %016llx\n",
                static_cast<unsigned long long>(fingerprint));
  EXPECT_EQ(read_whole_file(out.substr(0, out.size() - 4) + ".compounds.tsv"),
            "id\tset\trow\tlog\nH2O\ttraining\t1\t" + kSeriesLogs[0] + "\nHOF\ttraining\t2\t" +
                kSeriesLogs[1] + "\nHOCl\ttraining\t3\t" + kSeriesLogs[2] + "\n" +
                fingerprint_text);

  // All four compounds, for a model with some degrees of freedom.
  write_whole_file(activities, read_whole_file(kSeries + "/activities.csv"));
  args = kSeriesLogs;
  args.insert(args.end(), {"--pattern", "O", "H", "A", "--label", "O", "--activities", activities,
                           "--activity", "activity", "-o", out, "--strategy", "f", "--size", "1"});
  ASSERT_EQ(velkit(args).status, 0);
  const DataSet all = read_data_set(out);
  ASSERT_EQ(all.x.size(), 4u);
  std::size_t best = 0;
  double best_r = 0;
  for (std::size_t j = 0; j < all.names.size(); ++j) {
    std::vector<double> column;
    for (const std::vector<double>& row : all.x) column.push_back(row[j]);
    const double r_j = std::fabs(pearson_r(column, all.y));
    if (r_j > best_r) {
      best_r = r_j;
      best = j;
    }
  }
  const std::string report = temp_path("series.vkr");
  const ProgramRun velkor = run(VELKOR_BIN, {"-f", out, report});
  ASSERT_EQ(velkor.status, 0) << velkor.err;
  const std::string text = read_whole_file(report);
  EXPECT_NE(text.find("4 - Compounds\n11 - Descriptors\nf - Algorithm\n"), std::string::npos);
  EXPECT_NE(text.find("Computations ended normally"), std::string::npos);
  const std::size_t last_block = text.rfind("Multiple r: ");
  ASSERT_NE(last_block, std::string::npos) << text;
  char expected_r[32];
  std::snprintf(expected_r, sizeof expected_r, "%f", best_r);
  EXPECT_EQ(text.substr(last_block + 12, std::string(expected_r).size()), expected_r);
  EXPECT_NE(text.find("\n" + all.names[best], last_block), std::string::npos) << all.names[best];

  // velkit validate reads the compound list found beside the data set: the compounds by name.
  const std::string folder = temp_path("series.validation");
  const ProgramRun validate =
      run(VELKIT_BIN, {"validate", report, "--train", out, "--folds", "4", "--out", folder});
  ASSERT_EQ(validate.status, 0) << validate.out << validate.err;
  const std::string compounds = read_whole_file(folder + "/compounds.tsv");
  for (const char* id :
       {"\nH2O\ttraining\t", "\nHOF\ttraining\t", "\nHOCl\ttraining\t", "\nHOBr\ttraining\t"})
    EXPECT_NE(compounds.find(id), std::string::npos) << id << compounds;
}

TEST(Descriptors, LogsThatGiveNoRowAndWhy) {
  SKIP_WITHOUT_SERIES();
  struct Case {
    const char* name;
    std::vector<std::string> args;  // after the series logs
    std::string printed;            // a line the summary holds
  };
  const Case cases[] = {
      {"two hydrogens in water",
       {"--pattern", "H", "O"},
       "  skipped " + kSeriesLogs[0] +
           ": the pattern 'H O' (atom) fits 2 atoms: ambiguous (--first takes atom 3, the one "
           "karvent reports)\n"},
      {"no such atom",
       {"--pattern", "O", "H", "H"},
       "  skipped " + kSeriesLogs[1] + ": no atom fits the pattern 'O H H' (atom)\n"},
      {"past the last atom",
       {"--atom", "4"},
       "  skipped " + kSeriesLogs[2] + ": atom 4 is past the last atom (3)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = kSeriesLogs;
    args.insert(args.end(), c.args.begin(), c.args.end());
    const std::string out = temp_path("none.csv");
    args.insert(args.end(), {"-o", out});
    const ProgramRun r = velkit(args);
    EXPECT_NE(r.out.find(c.printed), std::string::npos) << r.out;
  }
  // No log gives a row: nothing is written, status 1.
  const std::string out = temp_path("nothing.csv");
  const ProgramRun r = velkit({kSeriesLogs[0], "--pattern", "N", "-o", out});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no log gave a row; nothing is written"), std::string::npos) << r.err;
  EXPECT_FALSE(file_exists(out));
}

// A log read past a zero eigenvalue is used, with karvent's lines as a note; a second log of
// the same id is skipped.
TEST(Descriptors, NotesAndRepeatedIds) {
  SKIP_WITHOUT_SERIES();
  std::string text = read_whole_file(kSeriesLogs[0]);
  text.replace(text.find("EIGENVALUES --    0.58185"), 25, "EIGENVALUES --    0.00000");
  const std::string folder = temp_path("copy");
  ASSERT_EQ(std::system(("mkdir -p " + shell_quoted(folder)).c_str()), 0);
  write_whole_file(folder + "/H2O.log", text);
  const std::string out = temp_path("notes.csv");
  const ProgramRun r = velkit({folder + "/H2O.log", kSeriesLogs[0], "--atom", "1", "-o", out});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("  note on " + folder +
                       "/H2O.log: Warrning Eigenvalue is zero!!! Orbital 6 is left out of the "
                       "superdelocalizability sums.\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  skipped " + kSeriesLogs[0] + ": its id H2O is already the id of " +
                       folder + "/H2O.log\n"),
            std::string::npos)
      << r.out;
  // LUMO is orbital 6: its eigenvalue as printed, zero.
  EXPECT_EQ(read_csv(out).rows.at("H2O").at("E_LUMO_Eh"), "0");
}

// A path with a tab or a line break would split its line of the compound list.
TEST(Descriptors, LogPathsWithTabsOrLineBreaksAreSkipped) {
  SKIP_WITHOUT_SERIES();
  const std::string folder = temp_path("odd_paths");
  ASSERT_EQ(std::system(("mkdir -p " + shell_quoted(folder)).c_str()), 0);
  const std::string text = read_whole_file(kSeriesLogs[0]);
  const std::vector<std::string> odd = {folder + "/a\tb.log", folder + "/c\nd.log",
                                        folder + "/e\rf.log"};
  for (const std::string& log : odd) write_whole_file(log, text);
  std::vector<std::string> args = odd;
  const std::string out = temp_path("odd_paths.csv");
  args.insert(args.end(), {kSeriesLogs[0], "--atom", "1", "-o", out});
  const ProgramRun r = velkit(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("4 logs read, 1 gave a row, 3 skipped"), std::string::npos) << r.out;
  for (const std::string& log : odd) {
    EXPECT_NE(r.out.find("  skipped " + log +
                         ": its path holds a tab or a line break, which the compound list can "
                         "not hold\n"),
              std::string::npos)
        << r.out;
  }
}

TEST(Descriptors, CommandLineFaults) {
  SKIP_WITHOUT_SERIES();
  const std::string out = temp_path("faults.txt");
  const std::string table = kSeries + "/activities.csv";
  struct Case {
    std::vector<std::string> args;  // after the first series log
    int status;
    std::string message;  // in standard error
  };
  const Case cases[] = {
      {{"-o", out}, 2, "give --pattern WORD... or --atom N"},
      {{"--pattern", "O", "Hx", "-o", out},
       2,
       "--pattern O Hx: I can not recognize atoms in this argument: Hx"},
      {{"--pattern", "O", "--pattern", "H", "--label", "a", "-o", out},
       2,
       "give one --label for each --pattern (2), not 1"},
      {{"--pattern", "O", "--label", "my label", "-o", out}, 2, "must be a word without blanks"},
      {{"--pattern", "O", "--atom", "1", "-o", out}, 2, "excludes"},
      {{"--pattern", "O", "-o", kSeriesLogs[0]}, 2, "is the log"},
      {{"--pattern", "O", "--activities", table, "--activity", "activity", "-o", out, "--strategy",
        "f", "--size", "12"},
       1,
       "--size 12 does not fit 1 compounds and 11 descriptors"},
      {{"--pattern", "O", "--activities", table, "--activity", "pIC50", "-o", out},
       1,
       "has no column pIC50"},
      {{"--pattern", "O", "--strategy", "f", "--size", "1", "-o", out}, 2, "requires"},
      {{"--pattern", "O", "--activities", table, "--activity", "2", "-o", out, "--strategy", "x",
        "--size", "1"},
       2,
       "--strategy"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{kSeriesLogs[0]};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.message);
    const ProgramRun r = velkit(args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(file_exists(out));
  }
  // An id twice in the activity table: the join would be ambiguous.
  const std::string twice = temp_path("twice.csv");
  write_whole_file(twice, "id,y\nH2O,1\nH2O,2\n");
  const ProgramRun r =
      velkit({kSeriesLogs[0], "--atom", "1", "--activities", twice, "--activity", "y", "-o", out});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("the id H2O stands in rows 2 and 3 of the activity table"),
            std::string::npos)
      << r.err;
}

}  // namespace
