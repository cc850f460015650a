// velkit descriptors --smiles / --sdf end to end: the values against RDKit's Python descriptor
// functions, the readers with their bad records, standardising, duplicates, threads and the
// exit statuses.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "structures/structure_input.h"
#include "test_support.h"

namespace {

using velkit_test::fields_of;
using velkit_test::file_exists;
using velkit_test::FolderTest;
using velkit_test::read_whole_file;
using velkit_test::run_command;
using velkit_test::shell_quoted;
using velkit_test::write_whole_file;

const std::string kFixtures = std::string(VELKIT_FIXTURES) + "/structures/";

velkit_test::ProgramResult velkit(const std::string& arguments) {
  return run_command(shell_quoted(VELKIT_BIN) + " descriptors " + arguments);
}

bool python_rdkit() {
  static const bool found =
      std::system("/usr/bin/python3 -c 'import rdkit.Chem.Descriptors' >/dev/null 2>&1") == 0;
  return found;
}

// A CSV as rows of fields (no quoted fields in these tables).
std::vector<std::vector<std::string>> csv_rows(const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(read_whole_file(path));
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> row;
    std::size_t start = 0;
    for (;;) {
      const std::size_t comma = line.find(',', start);
      row.push_back(line.substr(start, comma == std::string::npos ? comma : comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    rows.push_back(row);
  }
  return rows;
}

class StructureDescriptors : public FolderTest {};

// Every value of every family equals what RDKit's Python functions give for the same molecule:
// the same library underneath, so the tolerance (1e-9 relative, 1e-12 absolute) only allows for
// the last digits of a value printed and read back; none is needed in practice.
TEST_F(StructureDescriptors, EqualRdkitPythonValues) {
  if (!python_rdkit()) GTEST_SKIP() << "python3-rdkit is not installed";
  for (const std::string mode : {"", "--no-standardise"}) {
    SCOPED_TRACE(mode.empty() ? "standardised" : "as written");
    const std::string ours = (dir_ / "ours.csv").string();
    const std::string theirs = (dir_ / "theirs.csv").string();
    const auto result = velkit("--smiles " + shell_quoted(kFixtures + "reference_set.smi") +
                               " --jobs 3 " + mode + " -o " + shell_quoted(ours));
    ASSERT_EQ(result.status, 0) << result.output;
    const std::string script = std::string(VELKIT_TESTS) + "/structures/rdkit_reference.py";
    ASSERT_EQ(std::system(("/usr/bin/python3 " + shell_quoted(script) + " " +
                           shell_quoted(kFixtures + "reference_set.smi") + " " +
                           shell_quoted(ours) + " " + shell_quoted(theirs) + " " + mode)
                              .c_str()),
              0);
    const auto a = csv_rows(ours);
    const auto b = csv_rows(theirs);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(a[0], b[0]);
    EXPECT_GT(a[0].size(), 400u);
    int compared = 0;
    for (std::size_t i = 1; i < a.size(); ++i) {
      ASSERT_EQ(a[i][0], b[i][0]);
      EXPECT_EQ(a[i][1], b[i][1]) << a[i][0];
      for (std::size_t j = 2; j < a[0].size(); ++j) {
        const double x = std::strtod(a[i][j].c_str(), nullptr);
        const double y = std::strtod(b[i][j].c_str(), nullptr);
        EXPECT_NEAR(x, y, 1e-12 + 1e-9 * std::fabs(y)) << a[i][0] << " " << a[0][j];
        ++compared;
      }
    }
    EXPECT_GT(compared, 15000);
  }
}

// Bad records are skipped with RDKit's reason and their line; salts, charges and duplicates are
// listed; the rest go on.
TEST_F(StructureDescriptors, SmilesFileSummary) {
  const std::string out = (dir_ / "out.csv").string();
  const auto result = velkit("--smiles " + shell_quoted(kFixtures + "reference_set.smi") +
                             " --set mqn -o " + shell_quoted(out));
  ASSERT_EQ(result.status, 0) << result.output;
  for (const char* expected :
       {"48 structures read", "skipped: 3",
        "explicit_unclosed_ring (line 48): SMILES Parse Error: unclosed ring",
        "bad_aromatic (line 49): Can't kekulize mol.",
        "pentavalent_nitrogen (line 50): Explicit valence for atom # 1 N, 5, is greater than "
        "permitted",
        "standardised: 6", "sodium_benzoate (line 23): largest fragment, neutralised",
        "acetate (line 19): neutralised", "triethylamine_hydrochloride (line 24): largest fragment",
        "duplicates: 1", "acetic_acid_with_salt (line 22): same structure as acetate (line 19)",
        "descriptors: 42 computed for 45 structures"}) {
    EXPECT_NE(result.output.find(expected), std::string::npos) << expected << "\n" << result.output;
  }
  const auto rows = csv_rows(out);
  ASSERT_EQ(rows.size(), 46u);
  EXPECT_EQ(rows[0][0], "id");
  EXPECT_EQ(rows[0][1], "SMILES");
  EXPECT_EQ(rows[0][2], "MQN1");
  EXPECT_EQ(rows[21][0], "sodium_benzoate");
  EXPECT_EQ(rows[21][1], "O=C(O)c1ccccc1");
}

// The order of the rows is the input order whatever the number of threads.
TEST_F(StructureDescriptors, ThreadsKeepTheInputOrder) {
  std::string many;
  const char* smiles[] = {"c1ccccc1O", "CCN", "CC(=O)O", "c1ccncc1", "CCCCCl", "OCC(O)CO"};
  for (int i = 0; i < 600; ++i)
    many += std::string(smiles[i % 6]) + " m" + std::to_string(i) + "\n";
  write_whole_file((dir_ / "many.smi").string(), many);
  std::string outputs[2];
  for (int k = 0; k < 2; ++k) {
    const std::string out = (dir_ / ("out" + std::to_string(k) + ".csv")).string();
    const auto result = velkit(shell_quoted("--smiles=" + (dir_ / "many.smi").string()) +
                               " --set properties,fragments --jobs " + (k == 0 ? "1" : "7") +
                               " -o " + shell_quoted(out));
    ASSERT_EQ(result.status, 0) << result.output;
    outputs[k] = read_whole_file(out);
  }
  EXPECT_EQ(outputs[0], outputs[1]);
  EXPECT_NE(outputs[0].find("\nm599,"), std::string::npos);
}

// An SD file: ids from the title or a property, the activity from a property, a record RDKit
// refuses, a gzip-compressed copy read the same; with the activity, a velkor data set and its
// compound list with the SMILES.
TEST_F(StructureDescriptors, SdFileToDataSet) {
  const std::string sdf = kFixtures + "series.sdf";
  const std::string gz = (dir_ / "series.sdf.gz").string();
  {
    const std::string text = read_whole_file(sdf);
    gzFile file = gzopen(gz.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(gzwrite(file, text.data(), static_cast<unsigned>(text.size())),
              static_cast<int>(text.size()));
    gzclose(file);
  }
  for (const std::string& input : {sdf, gz}) {
    const std::string out = (dir_ / "series.txt").string();
    const auto result = velkit("--sdf " + shell_quoted(input) +
                               " --activity pIC50 --set properties -o " + shell_quoted(out));
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("five_bonds (record 3): Explicit valence for atom # 0 C, 5"),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("record5 (record 5): no activity"), std::string::npos);
    EXPECT_NE(result.output.find("sodium_acetate (record 4): largest fragment, neutralised"),
              std::string::npos);
    const std::string data = read_whole_file(out);
    EXPECT_EQ(data.rfind("X\n", 0), 0u) << data.substr(0, 40);
    EXPECT_NE(data.find("\nY\n1.5\n2.25\n0.5\n"), std::string::npos) << data;
    EXPECT_EQ(read_whole_file((dir_ / "series.compounds.tsv").string()),
              "id\tset\trow\tsmiles\nphenol\ttraining\t1\tOc1ccccc1\naniline\ttraining\t2\t"
              "Nc1ccccc1\nsodium_acetate\ttraining\t3\tCC(=O)O\n");
  }
  const std::string out = (dir_ / "series.csv").string();
  const auto result = velkit("--sdf " + shell_quoted(sdf) +
                             " --id registry --activity pIC50 --set mqn -o " + shell_quoted(out));
  ASSERT_EQ(result.status, 0) << result.output;
  const auto rows = csv_rows(out);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0][2], "pIC50");
  EXPECT_EQ(rows[1][0], "P-1");
  EXPECT_EQ(rows[4][0], "P-5");
  EXPECT_EQ(rows[4][2], "");
}

// A table with a SMILES column joined with an activity table by id.
TEST_F(StructureDescriptors, TableJoinedWithActivities) {
  write_whole_file((dir_ / "structures.tsv").string(),
                   "Name\tsmiles\tnote\nphenol\tOc1ccccc1\ta\ncresol\tCc1ccccc1O\tb\n"
                   "anisole\tCOc1ccccc1\tc\nchlorophenol\tOc1ccc(Cl)cc1\td\nbad\tC1CC\te\n");
  write_whole_file((dir_ / "activities.csv").string(),
                   "id,pIC50\nphenol,1.0\ncresol,1.5\nanisole,2\nchlorophenol,2.5\nother,3\n");
  const std::string out = (dir_ / "set.txt").string();
  const auto result =
      velkit("--smiles " + shell_quoted((dir_ / "structures.tsv").string()) + " --activities " +
             shell_quoted((dir_ / "activities.csv").string()) +
             " --activity pIC50 --set properties --strategy f --size 1 -o " + shell_quoted(out));
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("bad (line 6): SMILES Parse Error"), std::string::npos)
      << result.output;
  const std::string data = read_whole_file(out);
  EXPECT_NE(data.find("\nY\n1\n1.5\n2\n2.5\n"), std::string::npos) << data;
  EXPECT_EQ(data.substr(0, 2), "4\n");  // 4 compounds, then the descriptor count and "f"
  EXPECT_EQ(data.substr(data.find('\n', 2) - 1, 2), "f\n") << data.substr(0, 20);
}

TEST_F(StructureDescriptors, ExitStatuses) {
  write_whole_file((dir_ / "bad.smi").string(), "C1CC one\nxyz two\n");
  const std::string out = (dir_ / "out.csv").string();
  auto result =
      velkit("--smiles " + shell_quoted((dir_ / "bad.smi").string()) + " -o " + shell_quoted(out));
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_NE(result.output.find("no structure could be used"), std::string::npos);
  EXPECT_FALSE(file_exists(out));
  result = velkit("--smiles " + shell_quoted((dir_ / "bad.smi").string()) + " --set colour -o " +
                  shell_quoted(out));
  EXPECT_EQ(result.status, 2) << result.output;
  EXPECT_NE(result.output.find("no descriptor family 'colour'"), std::string::npos);
  result = velkit("--smiles " + shell_quoted((dir_ / "bad.smi").string()) + " -o " +
                  shell_quoted((dir_ / "bad.smi").string()));
  EXPECT_EQ(result.status, 2) << result.output;
  result = velkit("--smiles " + shell_quoted((dir_ / "missing.smi").string()) + " -o " +
                  shell_quoted(out));
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_NE(result.output.find("missing.smi"), std::string::npos);
  result = velkit("--smiles " + shell_quoted((dir_ / "bad.smi").string()) + " --pattern O H A -o " +
                  shell_quoted(out));
  EXPECT_EQ(result.status, 2) << result.output;
}

// The reader tells a SMILES file from a table by its first line.
TEST(StructureInput, SmilesFileOrTable) {
  const std::string dir = velkit_test::scratch_folder("structure_input");
  struct Case {
    const char* text;
    const char* layout;
    std::vector<std::string> ids;
    std::vector<std::string> smiles;
  };
  const Case cases[] = {
      {"CCO ethanol\n\n# comment\nc1ccccc1\tbenzene extra\nCN\n",
       "SMILES file",
       {"ethanol", "benzene", "line5"},
       {"CCO", "c1ccccc1", "CN"}},
      {"\xEF\xBB\xBFSMILES,Name\r\nCCO,ethanol\r\n\"C(=O)O\",formic acid\r\n",
       "table (separator ,)",
       {"ethanol", "formic acid"},
       {"CCO", "C(=O)O"}},
      {"compound;Smiles;pIC50\nA;CCO;1\nB;CCN;2\n",
       "table (separator ;)",
       {"A", "B"},
       {"CCO", "CCN"}},
  };
  for (const Case& c : cases) {
    const std::string path = dir + "/input.txt";
    write_whole_file(path, c.text);
    velkit::StructureInput input;
    std::string error;
    ASSERT_TRUE(velkit::read_smiles_input(path, {}, &input, error)) << error;
    EXPECT_EQ(input.layout, c.layout);
    ASSERT_EQ(input.records.size(), c.ids.size());
    for (std::size_t i = 0; i < c.ids.size(); ++i) {
      EXPECT_EQ(input.records[i].id, c.ids[i]);
      EXPECT_EQ(input.records[i].text, c.smiles[i]);
    }
  }
}

}  // namespace
