"""The plugin's algorithm run through qgis.core in this process, where the test holds the
feedback: runs that must fail with their message in the log, a run cancelled while
kestrum-cli computes, and the Polish catalogue's coverage. WORK_FOLDER holds the layers
qgis_plugin.sh made; KESTRUM_CLI names the program.
    plugin_cases.py PLUGIN_FOLDER WORK_FOLDER EXAMPLES_FOLDER"""
import ast
import glob
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

plugins, work, examples = sys.argv[1:4]
cli = os.environ["KESTRUM_CLI"]
stations = os.path.join(work, "stations.gpkg")
sys.path.insert(0, plugins)
sys.path.insert(0, "/usr/share/qgis/python/plugins")

from qgis.core import QgsApplication, QgsProcessingContext, QgsProcessingFeedback, QgsSettings  # noqa: E402

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


# Every text the plugin shows goes through tr() and has a finished Polish translation.
source_texts = set()
for path in glob.glob(os.path.join(plugins, "kestrum", "*.py")):
    with open(path, encoding="utf-8") as f:
        for node in ast.walk(ast.parse(f.read())):
            if isinstance(node, ast.Call) and getattr(node.func, "id", None) == "tr" and node.args:
                if isinstance(node.args[0], ast.Constant):
                    source_texts.add(node.args[0].value)
catalogue = {}
for ts in glob.glob(os.path.join(os.path.dirname(__file__), "..", "..", "qgis", "kestrum", "i18n", "*_pl.ts")):
    for message in ET.parse(ts).iter("message"):
        translation = message.find("translation")
        if translation.get("type") not in ("unfinished", "obsolete") and translation.text:
            catalogue[message.find("source").text] = translation.text
check(len(source_texts) > 20, "tr() texts found in the plugin: %d" % len(source_texts))
for text in sorted(source_texts - set(catalogue)):
    check(False, "no Polish translation of %r" % text)

QgsApplication.setPrefixPath("/usr", True)
app = QgsApplication([], False)
app.initQgis()
from processing.core.Processing import Processing  # noqa: E402

Processing.initialize()
from kestrum.provider import KestrumProvider  # noqa: E402

provider = KestrumProvider()  # kept: the registry does not own a Python provider
QgsApplication.processingRegistry().addProvider(provider)
algorithm = QgsApplication.processingRegistry().createAlgorithmById("kestrum:terraincorrection")
check(algorithm is not None, "the algorithm is registered")

class Log(QgsProcessingFeedback):
    def __init__(self):
        super().__init__()
        self.errors = []

    def reportError(self, error, fatalError=False):  # noqa: N802,N803
        self.errors.append(error)
        super().reportError(error, fatalError)


def cli_says(options):
    """kestrum-cli's own exit code and first line of standard error on the sample stations."""
    run = subprocess.run(
        [cli, "--stations", os.path.join(examples, "stations.txt"), "--out", os.path.join(work, "cli-bad.txt"),
         "--overwrite"] + options,
        capture_output=True,
        text=True,
    )
    check(run.returncode != 0, "kestrum-cli refuses %r" % options)
    first = run.stderr.strip().splitlines()[0] if run.stderr.strip() else "(nothing)"
    return [first, "exit code %d)" % run.returncode]


def in_work(name):
    return os.path.join(work, name)


# Runs that must fail: the parameters, and the texts the log must hold.
QgsSettings().setValue("Processing/Configuration/KESTRUM_CLI", cli)
bad_cases = [
    ({"TERRAIN": in_work("dem.tif"), "REGIONAL_DEM": in_work("dem_3857.tif")},
     ["The regional DEM is in EPSG:3857 but the stations are in EPSG:2193"]),
    ({"TERRAIN": in_work("dem.tif"), "TERRAIN_FILE": in_work("bad_terrain.txt")},
     ["either as a raster or as a file"]),
    ({"TERRAIN_FILE": in_work("bad_terrain.txt")}, cli_says(["--terrain", in_work("bad_terrain.txt")])),
    ({"TERRAIN": in_work("dem.tif"), "RADIUS": 50, "FLAT_RADIUS": 60},
     cli_says(["--terrain", in_work("dem.tif"), "--radius", "50", "--flat-radius", "60"])),
    ({"TERRAIN": in_work("dem.tif"), "Z_FIELD": "name"}, ["Station S101 has no number in the field name"]),
]
for number, (case, expected) in enumerate(bad_cases, start=1):
    output = in_work("bad%d.gpkg" % number)
    parameters = dict(case, STATIONS=stations, NAME_FIELD="name", OUTPUT=output)
    log = Log()
    results, succeeded = algorithm.run(parameters, QgsProcessingContext(), log)
    check(not succeeded, "bad case %d fails" % number)
    for text in expected:
        check(any(text in e for e in log.errors), "bad case %d: the log holds %r: %r" % (number, text, log.errors))
    check(not os.path.exists(output), "bad case %d: no output layer" % number)

# A setting naming no program is said so, not replaced by another kestrum-cli.
QgsSettings().setValue("Processing/Configuration/KESTRUM_CLI", in_work("no-such-kestrum-cli"))
log = Log()
results, succeeded = algorithm.run(
    {"STATIONS": stations, "TERRAIN": in_work("dem.tif"), "OUTPUT": in_work("nocli.gpkg")}, QgsProcessingContext(), log
)
check(not succeeded, "a run with a missing kestrum-cli fails")
check(any("not an executable file: " + in_work("no-such-kestrum-cli") in e for e in log.errors),
      "the missing program is named: %r" % log.errors)

# The program is started through a script that leaves its process id behind and then becomes
# kestrum-cli itself, so the test can see whether that process still lives after the cancel.
pid_file = os.path.join(work, "cli.pid")
wrapper = os.path.join(work, "cli-wrapper.sh")
with open(wrapper, "w") as f:
    f.write('#!/bin/sh\necho $$ > "%s"\nexec "%s" "$@"\n' % (pid_file, cli))
os.chmod(wrapper, 0o755)
QgsSettings().setValue("Processing/Configuration/KESTRUM_CLI", wrapper)


class CancelAfterFirstStation(Log):
    def __init__(self):
        super().__init__()
        self.seen = []
        self.progressChanged.connect(self._progress)

    def _progress(self, value):
        self.seen.append(value)
        if value > 0 and not self.isCanceled():
            self.cancel()


output = os.path.join(work, "cancelled.gpkg")
context = QgsProcessingContext()
parameters = {
    # Z_FIELD and ST_FIELD left out: their defaults z and st hold.
    "STATIONS": stations,
    "TERRAIN": in_work("dem_fine.tif"),
    "RADIUS": 250,
    "OUTPUT": output,
}
ok, message = algorithm.checkParameterValues(parameters, context)
check(ok, "parameters without the height fields are accepted: %s" % message)
# run() returns (results, ok) and hands the exception's text to the feedback.
feedback = CancelAfterFirstStation()
results, succeeded = algorithm.run(parameters, context, feedback)
check(not succeeded, "a cancelled run fails")
check(any("cancelled" in e for e in feedback.errors), "the log says the run was cancelled: %r" % feedback.errors)
check(feedback.seen and max(feedback.seen) < 100, "the run was cancelled before its end: %r" % feedback.seen[-3:])
check(not os.path.exists(output), "no output layer after a cancelled run")
with open(pid_file) as f:
    pid = int(f.read())
try:
    os.kill(pid, 0)
    alive = True
except ProcessLookupError:
    alive = False
check(not alive, "kestrum-cli (pid %d) is stopped by the cancel" % pid)
left = glob.glob(os.path.join(os.environ.get("TMPDIR", "/tmp"), "kestrum-*"))
check(not left, "no temporary folder is left: %r" % left)

app.exitQgis()
if failures:
    sys.exit(1)
print("plugin cases: OK")
