#!/bin/bash
# Submits a velkor heavy search to Slurm as a job array of SHARDS shards (heavy.sbatch), and the
# merge of their reports into REPORT as a job that starts only after every shard has ended
# well (--dependency=afterok). Run it in the folder of the data set file:
#
#   submit.sh data.txt 64 data.vkr
#
# A failed shard leaves the merge pending for ever (DependencyNeverSatisfied): look at its
# velkor-heavy-<job>_<task>.out and report, then cancel the merge with scancel.
set -euo pipefail

data=${1:?usage: submit.sh DATA [SHARDS] [REPORT]}
shards=${2:-64}
report=${3:-heavy.vkr}
here=$(cd "$(dirname "$0")" && pwd)

rm -f shards/part*.vkr shards/part*.vkr.shard shards/part*.vkr.models
array=$(DATA=$data sbatch --parsable --array="1-$shards" --export=ALL "$here/heavy.sbatch")
array=${array%%;*}  # "jobid;cluster" on a federated cluster
merge=$(sbatch --parsable --dependency="afterok:$array" --job-name=velkor-merge \
  --output=velkor-merge-%j.out \
  --wrap="\"${VELKIT:-velkit}\" merge shards/part*.vkr -o \"$report\"")
echo "shards: job array $array; merge: job ${merge%%;*} into $report"
