// velkit import as a user runs it: calculators' tables in, velkor data sets, compound lists and
// summaries out, read back by velkor itself.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "test_support.h"

namespace {

using velkit_test::file_exists;
using velkit_test::read_whole_file;
using velkit_test::shell_quoted;
using velkit_test::write_whole_file;

const std::string kFixtures = VELKIT_FIXTURES;

velkit_test::ProgramResult import(const std::string& arguments) {
  return velkit_test::run_command(std::string(VELKIT_BIN) + " import " + arguments);
}

std::string fixture(const std::string& name) { return shell_quoted(kFixtures + "/" + name); }

// The name line of a written data set (the line after "X").
std::string names_line(const std::string& dataset) {
  const std::size_t marker = dataset.find("X\n");
  if (marker == std::string::npos) return "no X line";
  const std::size_t start = marker + 2;
  return dataset.substr(start, dataset.find('\n', start) - start);
}

// A compound list without its comment lines (the fingerprints validate checks it by).
std::string list_rows(const std::string& list) {
  std::istringstream lines(list);
  std::string rows;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("#", 0) != 0) rows += line + "\n";
  return rows;
}

std::string training_list(const std::vector<std::string>& ids) {
  std::string list = "id\tset\trow\n";
  for (std::size_t r = 0; r < ids.size(); ++r)
    list += ids[r] + "\ttraining\t" + std::to_string(r + 1) + "\n";
  return list;
}

TEST(Import, CalculatorTablesKeepAndDropWhatTheyShould) {
  struct Case {
    const char* what;
    std::string arguments;
    std::string names;
    std::vector<std::string> kept_ids;
  };
  const std::string chi99 = [] {
    std::string name;
    while (name.size() < 99) name += "Chi";
    return name.substr(0, 99);
  }();
  const Case cases[] = {
      {"mordred, descriptors with missing values go",
       fixture("mordred_style.csv") + " --activity pIC50 --min-minority 0",
       "ABC\tABCGG\tSpAbs_A\tLipinski",
       {"phenol", "4-chlorophenol", "4-nitrophenol", "2-naphthol", "4-methylphenol"}},
      {"mordred, compounds with missing values go",
       fixture("mordred_style.csv") + " --activity pIC50 --min-minority 0 --missing drop-compounds",
       "ABC\tABCGG\tSpAbs_A\tMDEC-14\tGGI1\tLipinski",
       {"4-chlorophenol", "4-nitrophenol", "4-methylphenol"}},
      {"mordred, descriptors missing in more than 30 %, then compounds",
       fixture("mordred_style.csv") + " --activity pIC50 --min-minority 0 --max-missing 0.3",
       "ABC\tABCGG\tSpAbs_A\tGGI1\tLipinski",
       {"phenol", "4-chlorophenol", "4-nitrophenol", "4-methylphenol"}},
      {"padel, Infinity and NaN, names renamed",
       fixture("padel_style.csv") + " --activity pLC50",
       "ALogP\tALogp2\tMol_Wt\tALogP_2\t" + chi99 + "\tnAtom",
       {"AUTOGEN_phenol", "AUTOGEN_aniline", "AUTOGEN_toluene", "AUTOGEN_benzene",
        "AUTOGEN_nitrobenzene"}},
      {"dragon, No. is the row counter and NAME the id",
       fixture("dragon_style.tsv") + " --activity pLC50",
       "MW\tAMW\tSv\tSe\tMLOGP",
       {"phenol", "aniline", "benzene", "nitrobenzene"}},
      {"dragon, columns named, nTA constant once nitrobenzene is gone",
       fixture("dragon_style.tsv") + " --activity 9 --id NAME --drop No. --missing drop-compounds",
       "MW\tAMW\tSv\tSe\tMLOGP",
       {"phenol", "aniline", "benzene"}},
      {"semicolons, CR LF, byte-order mark, decimal commas",
       fixture("semicolon_bom_crlf.csv") + " --activity pIC50",
       "logP\tMR\tsigma",
       {"2,4-dinitrophenol", "4-chloro-3-methylphenol", "2,6-di-tert-butyl \"hindered\" phenol",
        "N;N-dimethyl-4-aminophenol"}},
      {"quoted names with commas",
       fixture("quoted_names.csv") + " --activity activity",
       "Chi(1,v)\tlogP",
       {"2,4-dichlorophenol", "1,3,5-trichlorobenzene", "2,2'-biphenol", "phenol, 4-nitro-"}},
      {"ChEMBL, qualified activities dropped (=6.30 is a value)",
       fixture("chembl_qualified.csv") + " --activity pIC50",
       "MW\tlogP\tTPSA",
       {"CHEMBL1519201", "CHEMBL1519203", "CHEMBL1519205", "CHEMBL1519206", "CHEMBL1519210"}},
      {"ChEMBL, qualified activities kept as their numbers",
       fixture("chembl_qualified.csv") + " --activity pIC50 --qualified value",
       "MW\tlogP\tTPSA",
       {"CHEMBL1519201", "CHEMBL1519202", "CHEMBL1519203", "CHEMBL1519204", "CHEMBL1519205",
        "CHEMBL1519206", "CHEMBL1519207", "CHEMBL1519208", "CHEMBL1519210"}},
      {"pandas, the unnamed index column left out and the id the next column",
       fixture("pandas_index.csv") + " --activity pIC50",
       "MolLogP\tTPSA\tMolWt",
       {"benzenesulfonamide", "4-methylbenzenesulfonamide", "sulfanilamide",
        "4-chlorobenzenesulfonamide", "N-acetylsulfanilamide", "4-nitrobenzenesulfonamide"}},
      {"pandas, the index left out when --id names the id",
       fixture("pandas_index.csv") + " --activity 3 --id name",
       "MolLogP\tTPSA\tMolWt",
       {"benzenesulfonamide", "4-methylbenzenesulfonamide", "sulfanilamide",
        "4-chlorobenzenesulfonamide", "N-acetylsulfanilamide", "4-nitrobenzenesulfonamide"}},
  };
  const std::string folder = velkit_test::scratch_folder("import_fixtures");
  for (const Case& c : cases) {
    const std::string out = folder + "/out.txt";
    const velkit_test::ProgramResult run = import(c.arguments + " -o " + shell_quoted(out));
    EXPECT_EQ(run.status, 0) << c.what << "\n" << run.output;
    EXPECT_EQ(names_line(read_whole_file(out)), c.names) << c.what;
    EXPECT_EQ(list_rows(read_whole_file(folder + "/out.compounds.tsv")), training_list(c.kept_ids))
        << c.what;
    EXPECT_FALSE(file_exists(folder + "/out.test.txt")) << c.what;
  }
}

TEST(Import, TheSummaryGivesEveryDropItsReason) {
  const std::string folder = velkit_test::scratch_folder("import_summary");
  const velkit_test::ProgramResult run =
      import(fixture("mordred_style.csv") + " --activity pIC50 -o " + folder + "/m.txt");
  ASSERT_EQ(run.status, 0) << run.output;
  for (const char* line : {
           "descriptors: 9 read, 3 kept, 6 dropped\n",
           "  nAcid                    column 5: constant\n",
           "  SpDiam_A                 column 7: duplicate of ABC\n",
           "  MDEC-14                  column 8: missing in 2 compounds\n",
           "  MDEC-23                  column 9: no number in any compound\n",
           "  GGI1                     column 10: missing in 1 compound\n",
           "  Lipinski                 column 11: differs from its most common value 1 in 1 of 5 "
           "compounds\n",
           "compounds: 7 read, 5 kept, 2 dropped\n",
           "  failed-molecule          line 6: no descriptor value\n",
           "  catechol                 line 8: activity missing\n",
       })
    EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
  // Qualified activities are counted and listed on their own, apart from missing activities;
  // with --qualified value they are a warning.
  const velkit_test::ProgramResult dropped =
      import(fixture("chembl_qualified.csv") + " --activity pIC50 -o " + folder + "/q.txt");
  EXPECT_NE(dropped.output.find("compounds: 10 read, 5 kept, 5 dropped\n"
                                "  CHEMBL1519209            line 10: activity missing\n"
                                "qualified activities: 4 compounds dropped (--qualified value "
                                "keeps their numbers)\n"
                                "  CHEMBL1519202            line 3: qualified activity '<5.48'\n"
                                "  CHEMBL1519204            line 5: qualified activity '>7.00'\n"
                                "  CHEMBL1519207            line 8: qualified activity '<= 4.90'\n"
                                "  CHEMBL1519208            line 9: qualified activity '~6.6'\n"),
            std::string::npos)
      << dropped.output;
  const velkit_test::ProgramResult kept =
      import(fixture("chembl_qualified.csv") + " --activity pIC50 --qualified value -o " + folder +
             "/v.txt");
  EXPECT_NE(kept.output.find("compounds: 10 read, 9 kept, 1 dropped\n"
                             "  CHEMBL1519209            line 10: activity missing\n"
                             "warning: 4 qualified activities read as their numbers "
                             "(--qualified value):\n"
                             "  CHEMBL1519202            line 3: '<5.48' read as 5.48\n"
                             "  CHEMBL1519204            line 5: '>7.00' read as 7\n"
                             "  CHEMBL1519207            line 8: '<= 4.90' read as 4.9\n"
                             "  CHEMBL1519208            line 9: '~6.6' read as 6.6\n"),
            std::string::npos)
      << kept.output;
  EXPECT_NE(read_whole_file(folder + "/v.txt")
                .find("Y\n6.12\n5.48\n7.05\n7\n6.3\n5.91\n4.9\n6.6\n6.75\n"),
            std::string::npos);
  // pandas' index column is named in the summary as left out.
  const velkit_test::ProgramResult pandas =
      import(fixture("pandas_index.csv") + " --activity pIC50 -o " + folder + "/i.txt");
  EXPECT_NE(pandas.output.find("not descriptors: column 1 (row index 0, 1, 2, ... (pandas), left "
                               "out) name (id) pIC50 (activity)\n"),
            std::string::npos)
      << pandas.output;
  const velkit_test::ProgramResult padel =
      import(fixture("padel_style.csv") + " --activity pLC50 -o " + folder + "/p.txt");
  EXPECT_NE(
      padel.output.find("renamed for velkor:\n  \"Mol Wt\" -> Mol_Wt\n  \"ALogP\" -> ALogP_2\n"),
      std::string::npos)
      << padel.output;
}

TEST(Import, WritesTheBatchBlockAndValuesAsTheTableHasThem) {
  const std::string folder = velkit_test::scratch_folder("import_block");
  const std::string out = folder + "/mordred.txt";
  ASSERT_EQ(import(fixture("mordred_style.csv") +
                   " --activity pIC50 --min-minority 0 --strategy f --size 2 --max 0.9 -o " + out)
                .status,
            0);
  EXPECT_EQ(read_whole_file(out),
            "5\n4f\n0.9\n2\n0\n0.8\n1\n"
            "X\nABC\tABCGG\tSpAbs_A\tLipinski\n"
            "3.4641\t3.6742\t6.9282\t1\n"
            "4.1815\t4.2426\t8.1231\t1\n"
            "5.2915\t5.0121\t10.1135\t0\n"
            "6.1237\t6\t12.0411\t1\n"
            "4\t4.1231\t7.8102\t1\n"
            "Y\n1.5\n2.1\n2.85\n2.4\n1.9\n");
}

// velkor's report of the import equals its report of the same data written by hand.
TEST(Import, VelkorReadsTheWrittenFileAsTheDataWrittenByHand) {
  struct Case {
    std::string arguments;
    std::string by_hand;
  };
  const Case cases[] = {
      {fixture("semicolon_bom_crlf.csv") + " --activity pIC50 --strategy b --size 2",
       "4\n3b\n0.8\n2\n0\n0.8\n1\nX logP MR sigma\n1.67 4.21 0.78\n3.10 4.50 0.16\n"
       "4.92 7.12 -0.34\n1.28 4.03 -0.83\nY\n4.89\n4.52\n5.60\n3.25\n"},
      {fixture("dragon_style.tsv") + " --activity pLC50 --strategy h --size 2 --start 2",
       "4\n5h\n0.8\n2\n0\n0.8\n2\nX MW AMW Sv Se MLOGP\n94.12 7.24 7.92 13.25 1.42\n"
       "93.14 6.65 8.27 13.92 1.00\n78.12 6.51 7.29 12.33 2.10\n123.12 8.79 8.92 14.87 1.52\n"
       "Y\n3.51\n3.85\n3.40\n4.20\n"},
  };
  const std::string folder = velkit_test::scratch_folder("import_velkor");
  for (const Case& c : cases) {
    ASSERT_EQ(import(c.arguments + " -o " + folder + "/imported.txt").status, 0) << c.arguments;
    write_whole_file(folder + "/by_hand.txt", c.by_hand);
    const std::string imported =
        velkit_test::velkor_batch_report(folder + "/imported.txt", folder + "/imported.vkr");
    const std::string by_hand =
        velkit_test::velkor_batch_report(folder + "/by_hand.txt", folder + "/by_hand.vkr");
    EXPECT_NE(imported.find("Computations ended normally"), std::string::npos) << imported;
    EXPECT_EQ(velkit_test::without_file_line(imported), velkit_test::without_file_line(by_hand));
  }
}

TEST(Import, SplitsWriteTheTestSetAndMarkTheCompoundList) {
  const std::string folder = velkit_test::scratch_folder("import_split");
  const std::string table = fixture("semicolon_bom_crlf.csv");
  // By activity: 3.25, 4.52, 4.89, 5.60; the one test compound is the third, 4.89.
  const velkit_test::ProgramResult run =
      import(table + " --activity pIC50 --test-fraction 0.25 --split activity -o " + folder +
             "/s.txt --strategy f --size 1");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("split (activity): 3 training, 1 test\n"), std::string::npos);
  EXPECT_EQ(list_rows(read_whole_file(folder + "/s.compounds.tsv")),
            "id\tset\trow\n4-chloro-3-methylphenol\ttraining\t1\n"
            "2,6-di-tert-butyl \"hindered\" phenol\ttraining\t2\n"
            "N;N-dimethyl-4-aminophenol\ttraining\t3\n2,4-dinitrophenol\ttest\t1\n");
  EXPECT_EQ(read_whole_file(folder + "/s.test.txt"),
            "X\nlogP\tMR\tsigma\n1.67\t4.21\t0.78\nY\n4.89\n");
  EXPECT_EQ(read_whole_file(folder + "/s.txt").substr(0, 4), "3\n3f");

  write_whole_file(folder + "/ids.txt", "N;N-dimethyl-4-aminophenol\r\n\n");
  ASSERT_EQ(
      import(table + " --activity pIC50 --test-ids " + folder + "/ids.txt -o " + folder + "/i.txt")
          .status,
      0);
  EXPECT_EQ(read_whole_file(folder + "/i.test.txt"),
            "X\nlogP\tMR\tsigma\n1.28\t4.03\t-0.83\nY\n3.25\n");

  const velkit_test::ProgramResult random =
      import(table + " --activity pIC50 --test-fraction 0.25 --split random --seed 5 -o " + folder +
             "/r.txt");
  EXPECT_NE(random.output.find("split (random, seed 5): 3 training, 1 test\n"), std::string::npos)
      << random.output;
}

TEST(Import, RefusesWithAReasonAndWritesNothing) {
  struct Case {
    std::string arguments;
    const char* message;
  };
  const std::string folder = velkit_test::scratch_folder("import_refused");
  write_whole_file(folder + "/two.csv", "name,y,a\nx,1,2\nz,2,3\n");
  write_whole_file(folder + "/ids.txt", "no-such-compound\n");
  // Activities that are mostly text; a tab-separated list of structures with activities and no
  // descriptor; an SD file.
  write_whole_file(folder + "/mostly_text.csv",
                   "id,Act,MW\na,inactive,1\nb,inactive,2\nc,5.2,3\nd,inactive,4\ne,,5\n");
  write_whole_file(folder + "/structures.tsv",
                   "SMILES\tname\tpIC50\nc1ccc(cc1)S(N)(=O)=O\tbenzenesulfonamide\t5.12\n"
                   "Nc1ccc(cc1)S(N)(=O)=O\tsulfanilamide\t4.87\n");
  write_whole_file(folder + "/structures.sdf",
                   "benzenesulfonamide\n     RDKit          2D\n\n"
                   "  1  0  0  0  0  0  0  0  0  0999 V2000\n"
                   "    0.0000    0.0000    0.0000 S   0  0\nM  END\n$$$$\n");
  write_whole_file(folder + "/unquoted_commas.csv", "name,pIC50,logP\nphenol,5,48,1,46\n");
  const Case cases[] = {
      {fixture("text_activity.csv") + " --activity Act",
       "text_activity.csv: activity Act: no number in any of 4 compounds (line 2: 'inactive'); "
       "--activity must name a column of measured values"},
      {shell_quoted(folder + "/mostly_text.csv") + " --activity Act",
       "activity Act: no number in 4 of 5 compounds (line 2: 'inactive')"},
      {fixture("decimal_commas.csv") + " --activity pIC50",
       "activity pIC50: no number in any of 4 compounds (line 2: '5,48'); these are decimal "
       "commas, which a comma-separated table cannot hold: save the table with semicolons "
       "between the fields and give --sep ';', or write decimal points"},
      {shell_quoted(folder + "/unquoted_commas.csv") + " --activity pIC50",
       "line 2: 5 fields, but the header has 3 (separator \",\"); decimal commas split the "
       "fields of a comma-separated table"},
      {fixture("sulfonamides.smi") + " --activity pIC50",
       "sulfonamides.smi is a SMILES file ('c1ccc(cc1)S(N)(=O)=O benzenesulfonamide'), not a "
       "descriptor table: compute descriptors from it with velkit descriptors --smiles"},
      {shell_quoted(folder + "/structures.tsv") + " --activity pIC50",
       "structures.tsv holds structures (SMILES, line 2: 'c1ccc(cc1)S(N)(=O)=O') and no "
       "descriptor: compute descriptors from it with velkit descriptors --smiles"},
      {shell_quoted(folder + "/structures.sdf") + " --activity pIC50",
       "structures.sdf is an SD file of structures, not a descriptor table: compute descriptors "
       "from it with velkit descriptors --sdf"},
      {shell_quoted(folder + "/two.csv") + " --activity y",
       "nothing usable remains: 2 compounds and 1 descriptors are left"},
      {fixture("mordred_style.csv") + " --activity pKi",
       "--activity pKi: no such column in the header (name, pIC50,"},
      {fixture("mordred_style.csv") + " --activity 12", "--activity 12: the table has 11 columns"},
      {fixture("mordred_style.csv") + " --activity pIC50 --strategy f --size 5",
       "--size 5 is more than the 3 descriptors kept"},
      {fixture("semicolon_bom_crlf.csv") + " --activity pIC50 --test-fraction 0.1",
       "a test fraction of 0.1 of 4 compounds leaves no test compound"},
      {fixture("semicolon_bom_crlf.csv") + " --activity pIC50 --test-ids " + folder + "/ids.txt",
       "the id no-such-compound is not in the table"},
      {fixture("no_such_table.csv") + " --activity y", "does not exist"},
  };
  for (const Case& c : cases) {
    const velkit_test::ProgramResult run = import(c.arguments + " -o " + folder + "/out.txt");
    EXPECT_EQ(run.status, 1) << c.arguments;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.message << "\n" << run.output;
    EXPECT_FALSE(file_exists(folder + "/out.txt")) << c.arguments;
  }
  // The table itself is never the output.
  write_whole_file(folder + "/t.txt", "name,y,a\nx,1,2\nz,2,3\nw,3,1\n");
  EXPECT_EQ(import(folder + "/t.txt --activity y -o " + folder + "/t.txt").status, 1);
  EXPECT_EQ(read_whole_file(folder + "/t.txt"), "name,y,a\nx,1,2\nz,2,3\nw,3,1\n");
  EXPECT_EQ(import(fixture("mordred_style.csv") + " --activity pIC50 --size 2 -o x.txt").status, 2);
}

TEST(Import, JsonHoldsTheSameSummary) {
  const std::string folder = velkit_test::scratch_folder("import_json");
  ASSERT_EQ(import(fixture("mordred_style.csv") + " --activity pIC50 --test-fraction 0.4 -o " +
                   folder + "/m.txt --json " + folder + "/m.json")
                .status,
            0);
  const nlohmann::json summary = nlohmann::json::parse(read_whole_file(folder + "/m.json"));
  EXPECT_EQ(summary["status"], 0);
  EXPECT_EQ(summary["compounds"]["read"], 7);
  EXPECT_EQ(summary["compounds"]["dropped"][1]["reason"], "activity missing");
  EXPECT_EQ(summary["descriptors"]["dropped"][2]["name"], "MDEC-14");
  EXPECT_EQ(summary["descriptors"]["dropped"][2]["reason"], "missing in 2 compounds");
  EXPECT_EQ(summary["split"]["method"], "kennard-stone");
  EXPECT_EQ(summary["split"]["training"], 3);
  EXPECT_EQ(summary["split"]["test"], 2);
  EXPECT_EQ(summary["files"].size(), 3u);
  // Qualified activities under their own key, and among the dropped compounds.
  ASSERT_EQ(import(fixture("chembl_qualified.csv") + " --activity pIC50 -o " + folder +
                   "/q.txt --json " + folder + "/q.json")
                .status,
            0);
  const nlohmann::json qualified = nlohmann::json::parse(read_whole_file(folder + "/q.json"));
  EXPECT_EQ(qualified["compounds"]["qualified"]["policy"], "drop");
  EXPECT_EQ(qualified["compounds"]["qualified"]["activities"][0]["text"], "<5.48");
  EXPECT_EQ(qualified["compounds"]["qualified"]["activities"][0]["value"], 5.48);
  EXPECT_EQ(qualified["compounds"]["dropped"].size(), 5u);
}

// A shared data set turned into a CSV with an id column: velkor's batch report of the import
// equals its report of the original file under the same parameter block.
TEST(Import, SharedDataSetsGiveTheReportOfTheOriginal) {
  struct Case {
    const char* set;
    const char* strategy;
    int size;
  };
  const Case cases[] = {{"fish_toxicity", "b", 2}, {"phenet", "f", 3}};
  const std::string folder = velkit_test::scratch_folder("import_shared");
  for (const Case& c : cases) {
    const std::string original =
        std::string(QSAR_SHARED_DATA) + "/qsar/" + c.set + "/" + c.set + ".txt";
    if (!file_exists(original)) GTEST_SKIP() << original << " is absent";
    const velkit_test::SharedTable table =
        velkit_test::shared_set_as_csv(read_whole_file(original));
    write_whole_file(folder + "/table.csv", table.csv);
    const std::string block = std::to_string(table.compounds) + "\n" +
                              std::to_string(table.descriptors) + c.strategy + "\n0.8\n" +
                              std::to_string(c.size) + "\n0\n0.8\n1\n";
    write_whole_file(folder + "/original.txt", block + read_whole_file(original));
    const velkit_test::ProgramResult run = import(
        folder + "/table.csv --activity activity --min-minority 0 --keep-dependent -o " + folder +
        "/imported.txt --strategy " + c.strategy + " --size " + std::to_string(c.size));
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string imported =
        velkit_test::velkor_batch_report(folder + "/imported.txt", folder + "/imported.vkr");
    EXPECT_NE(imported.find("Computations ended normally"), std::string::npos) << c.set;
    EXPECT_EQ(velkit_test::without_file_line(imported),
              velkit_test::without_file_line(velkit_test::velkor_batch_report(
                  folder + "/original.txt", folder + "/original.vkr")))
        << c.set;
  }
}

}  // namespace
