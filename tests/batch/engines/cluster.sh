#!/bin/sh
# A one-node Slurm cluster for the job-array test, started and stopped
# without systemd:   cluster.sh start DIR   |   cluster.sh stop DIR
# Everything lives under DIR (mode 755): the munge key and socket, slurm.conf,
# the spool folders, the logs and the daemons' process ids. Clients find the
# cluster through SLURM_CONF=DIR/slurm.conf.
set -eu
cmd=$1
dir=$2

stop() {
    for d in slurmd slurmctld munged; do
        if [ -f "$dir/$d.pid" ]; then
            pid=$(cat "$dir/$d.pid")
            kill "$pid" 2>/dev/null || true
            n=0
            while kill -0 "$pid" 2>/dev/null && [ $n -lt 50 ]; do sleep 0.1; n=$((n + 1)); done
            kill -9 "$pid" 2>/dev/null || true
            rm -f "$dir/$d.pid"
        fi
    done
}

case "$cmd" in
start)
    mkdir -p "$dir"
    chmod 755 "$dir"
    host=$(hostname -s)
    mkdir -p "$dir/munge" "$dir/ctld" "$dir/d" "$dir/log"
    chmod 700 "$dir/munge"
    dd if=/dev/urandom of="$dir/munge/key" bs=1024 count=1 2>/dev/null
    chmod 400 "$dir/munge/key"
    munged -F --force --socket="$dir/munge/socket" --key-file="$dir/munge/key" \
        --pid-file="$dir/munge/munged.pidf" --log-file="$dir/log/munged.log" \
        --seed-file="$dir/munge/seed" >/dev/null 2>&1 &
    echo $! >"$dir/munged.pid"
    n=0
    while [ ! -S "$dir/munge/socket" ] && [ $n -lt 100 ]; do sleep 0.05; n=$((n + 1)); done
    # Ports of this cluster's own, free now and outside the range the kernel
    # hands out to clients, so that a cluster another test run started at
    # the same time (or one left running) is never the one that answers.
    ports=$(/usr/bin/python3 -c '
import random, socket
found = []
while len(found) < 2:
    p = random.randrange(20000, 32000)
    s = socket.socket()
    try:
        s.bind(("127.0.0.1", p))
        found.append(p)
    except OSError:
        pass
    finally:
        s.close()
print(*found)')
    ctldport=${ports% *}
    dport=${ports#* }
    cat >"$dir/slurm.conf" <<CONF
ClusterName=enzolt-test
SlurmctldHost=$host
SlurmctldPort=$ctldport
SlurmdPort=$dport
SlurmUser=root
AuthType=auth/munge
AuthInfo=socket=$dir/munge/socket
CredType=cred/munge
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerType=sched/backfill
MailProg=/bin/true
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
StateSaveLocation=$dir/ctld
SlurmdSpoolDir=$dir/d
SlurmctldPidFile=$dir/slurmctld.pidf
SlurmdPidFile=$dir/slurmd.pidf
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
ReturnToService=2
NodeName=$host NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=test Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONF
    SLURM_CONF="$dir/slurm.conf" slurmctld -D -i -f "$dir/slurm.conf" >"$dir/log/slurmctld.out" 2>&1 &
    echo $! >"$dir/slurmctld.pid"
    SLURM_CONF="$dir/slurm.conf" slurmd -D -f "$dir/slurm.conf" >"$dir/log/slurmd.out" 2>&1 &
    echo $! >"$dir/slurmd.pid"
    # Up to 60 s by the clock; each query is bounded, since a controller
    # that does not answer makes a client retry for a long time.
    start=$(date +%s)
    while [ $(($(date +%s) - start)) -lt 60 ]; do
        state=$(SLURM_CONF="$dir/slurm.conf" timeout 5 sinfo -h -o %T 2>/dev/null || true)
        [ "$state" = idle ] && exit 0
        sleep 0.1
    done
    echo "the cluster did not come up; its logs:" >&2
    cat "$dir/log/"* >&2 || true
    stop
    exit 1
    ;;
stop) stop ;;
*)
    echo "usage: cluster.sh start|stop DIR" >&2
    exit 2
    ;;
esac
