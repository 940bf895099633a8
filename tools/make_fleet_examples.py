#!/usr/bin/env python3
"""Writes examples/fleet/: the upload journals of two benches of one line, for
trying the fleet view without a plant database. Records as the programs write
them (only the members the fleet view reads are filled in for the tables);
one sensor of model 200 drifts far more than the others before compensation,
another keeps a large drift after it, and one upload was killed after its
write-ahead record. Model 200 is compensated at two set points (35 and 45
degrees), every upload names its unit serial and carries its verdict against
DRIFT AFTER MAX = 0.5 (model 600 has no limits), and unit SN-0042 has a
verification run after its upload. Fixed seed: the same files every time.

    python3 tools/make_fleet_examples.py [output folder, default examples/fleet/]
"""

import json
import os
import random
import sys
import uuid

MODELS = {200: ("LUMAVEX3", 3, "LUMAVEX3 V3.12"), 600: ("LUMAVEX2", 2, "LUMAVEX2 V1.04")}


LIMITS = {200: 0.5}


def verdict(model, after):
    limit = LIMITS.get(model)
    if limit is None:
        return {"result": "NO LIMITS", "limits": None, "channels": []}
    lines = [{"channel": k, "figure": "drift_after", "value": a, "limit": limit, "result": "PASS" if a <= limit else "FAIL"}
             for k, a in enumerate(after)]
    return {"result": "PASS" if all(l["result"] == "PASS" for l in lines) else "FAIL",
            "limits": {"model": model, "drift_after_max": limit}, "channels": lines}


def record(rng, time, bench, model, outcome, before, after, values, started=None, program="korvalix-cli 5.9.0",
           temperature=35, serial=None, kind="upload"):
    name, channels, firmware = MODELS[model]
    r = {
        "version": 1,
        "kind": kind,
        "id": str(uuid.UUID(int=rng.getrandbits(128), version=4)),
        "time": time,
        "program": program,
        "bench": bench,
        "firmware": firmware,
        "model": {"code": model, "name": name},
        "unit_serial": serial,
        "operator": "qa" if bench == "bench-1" else "line2",
        "link": "/dev/ttyUSB0 (COM100)",
        "source": "data_file",
        "data_file": {"path": "/srv/runs/%s.dat" % time[:10], "sha256": "%064x" % rng.getrandbits(256)},
        "degrees": [4] * channels,
        "setpoint": {"temperature": temperature, "values": values},
        "drift": [{"before_percent": b, "after_percent": a} for b, a in zip(before, after)],
        "verdict": verdict(model, after),
        "outcome": outcome,
        "reason": "",
        "tables_written": channels if outcome == "SUCCESS" else 0,
        "tables_total": channels,
    }
    if started:
        r["started"] = started
    return r


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.normpath(os.path.join(here, "..", "examples", "fleet"))
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(3)
    journals = {"bench-1": [], "bench-2": []}
    for n in range(24):
        bench = "bench-1" if n % 2 == 0 else "bench-2"
        model = 600 if n % 4 == 3 else 200
        channels = MODELS[model][1]
        day, hour = 2 + n // 4, 8 + 2 * (n % 4)
        minute, second, milli = rng.randrange(60), rng.randrange(59), rng.randrange(1000)
        time = "2026-03-%02dT%02d:%02d:%02d.%03dZ" % (day, hour, minute, second, milli)
        before = [round(4.2 + k * 0.6 + rng.uniform(-0.4, 0.4), 3) for k in range(channels)]
        after = [round(0.32 + rng.uniform(-0.08, 0.08), 3) for _ in range(channels)]
        values = [int(2050 - 300 * k + rng.uniform(-50, 50)) for k in range(channels)]
        temperature = 45 if model == 200 and n % 3 == 2 else 35
        if temperature == 45:
            values = [v - 180 for v in values]  # a warmer set point reads lower
        serial = "SN-%04d" % (40 + n)
        if n == 9:
            before[1] = 13.9  # a sensor far off the others before compensation
        if n == 16:
            after[2] = 1.9  # tables that left a large drift
        started = record(rng, time, bench, model, "STARTED", before, after, values, temperature=temperature,
                         serial=serial)
        journals[bench].append(started)
        if n == 13:
            continue  # killed: the write-ahead record has no outcome
        outcome = record(rng, time, bench, model, "SUCCESS", before, after, values, started["id"],
                         temperature=temperature, serial=serial)
        outcome["time"] = "2026-03-%02dT%02d:%02d:%02d.%03dZ" % (day, hour, minute, second + 1, milli)
        journals[bench].append(outcome)
        if serial == "SN-0042":
            # The unit's second temperature run after compensation, measured and judged.
            measured = [round(a + rng.uniform(-0.03, 0.05), 3) for a in after]
            check = record(rng, "2026-03-%02dT%02d:%02d:00.000Z" % (day, hour + 1, minute), bench, model, "SUCCESS",
                           [None] * channels, measured, values, temperature=temperature, serial=serial,
                           kind="verification")
            check["upload"] = outcome["id"]
            check["tables_written"] = check["tables_total"] = 0
            journals[bench].append(check)
    for bench, records in journals.items():
        with open(os.path.join(folder, bench + ".jsonl"), "w", encoding="utf-8", newline="\n") as f:
            for r in records:
                f.write(json.dumps(r, separators=(",", ":"), ensure_ascii=False) + "\n")


if __name__ == "__main__":
    main()
