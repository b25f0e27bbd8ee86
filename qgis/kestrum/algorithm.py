import csv
import math
import os
import shlex
import shutil
import subprocess
import tempfile

from qgis.core import (
    NULL,
    QgsFeature,
    QgsFeatureSink,
    QgsField,
    QgsFields,
    QgsProcessing,
    QgsProcessingAlgorithm,
    QgsProcessingException,
    QgsProcessingParameterBoolean,
    QgsProcessingParameterEnum,
    QgsProcessingParameterFeatureSink,
    QgsProcessingParameterFeatureSource,
    QgsProcessingParameterField,
    QgsProcessingParameterFile,
    QgsProcessingParameterNumber,
    QgsProcessingParameterRasterLayer,
    QgsProcessingUtils,
    QgsSettings,
)
from qgis.PyQt.QtCore import QVariant
from qgis.PyQt.QtGui import QIcon

from .i18n_setup import tr

CLI_NAME = "kestrum-cli"
MESH_EXTENSIONS = (".off", ".ply", ".vtk")
# Columns of kestrum-cli's --csv table that hold whole numbers; every other one is a real.
INTEGER_COLUMNS = ("station", "triangles")


def find_cli():
    """kestrum-cli from the provider's setting, else beside the plugin's install prefix, else
    on PATH. A setting that names no program is an error, not a reason to look elsewhere."""
    configured = (QgsSettings().value("Processing/Configuration/KESTRUM_CLI", "") or "").strip()
    if configured:
        if os.path.isfile(configured) and os.access(configured, os.X_OK):
            return configured
        raise QgsProcessingException(
            tr("The kestrum-cli program set in the Processing options is not an executable file: {}").format(
                configured
            )
        )
    # Installed as <prefix>/share/qgis/python/plugins/kestrum beside <prefix>/bin/kestrum-cli.
    here = os.path.dirname(os.path.abspath(__file__))
    beside = os.path.normpath(os.path.join(here, *([os.pardir] * 5), "bin", CLI_NAME))
    if os.path.isfile(beside) and os.access(beside, os.X_OK):
        return beside
    found = shutil.which(CLI_NAME)
    if found:
        return found
    raise QgsProcessingException(
        tr(
            "kestrum-cli was not found: set its path in Processing options (Providers, Kestrum) "
            "or put it on PATH."
        )
    )


def count_new_lines(path, state):
    """Lines kestrum-cli has written to the result file so far; reads only what is new."""
    try:
        with open(path, "rb") as f:
            f.seek(state["offset"])
            chunk = f.read()
    except FileNotFoundError:
        return state["lines"]
    state["offset"] += len(chunk)
    state["lines"] += chunk.count(b"\n")
    return state["lines"]


def stop_process(process):
    if process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class TerrainCorrectionAlgorithm(QgsProcessingAlgorithm):
    STATIONS = "STATIONS"
    Z_FIELD = "Z_FIELD"
    ST_FIELD = "ST_FIELD"
    NAME_FIELD = "NAME_FIELD"
    GRAVITY_FIELD = "GRAVITY_FIELD"
    TERRAIN = "TERRAIN"
    TERRAIN_FILE = "TERRAIN_FILE"
    REGIONAL_DEM = "REGIONAL_DEM"
    OUTER_RADIUS = "OUTER_RADIUS"
    DENSITY = "DENSITY"
    RADIUS = "RADIUS"
    FLAT_RADIUS = "FLAT_RADIUS"
    MERGE = "MERGE"
    CURVATURE = "CURVATURE"
    TOLERANCE = "TOLERANCE"
    OUTPUT = "OUTPUT"

    def createInstance(self):  # noqa: N802
        return TerrainCorrectionAlgorithm()

    def name(self):
        return "terraincorrection"

    def displayName(self):  # noqa: N802
        return tr("Terrain correction")

    def group(self):
        return tr("Gravity")

    def groupId(self):  # noqa: N802
        return "gravity"

    def icon(self):
        return QIcon(os.path.join(os.path.dirname(__file__), "icon.svg"))

    def shortHelpString(self):  # noqa: N802
        return tr(
            "Computes the terrain correction (mGal) of every gravity station with kestrum-cli.\n\n"
            "Stations: a point layer with the station's height (z) and the instrument height (st) "
            "in metres; a name and the observed gravity are only carried over to the result.\n\n"
            "Inner zone: the terrain (an elevation raster, or a file of terrain points or a "
            "triangle mesh) within the reading radius of each station, as prisms of the given "
            "density between the terrain and the station's height. Flattening radius: the terrain "
            "is levelled to the station's height within it. Merge: the stations are added to the "
            "terrain.\n\n"
            "Outer zone (only with a regional DEM): the regional terrain everywhere within the "
            "outer radius that the inner terrain's counted triangles (all three corners within "
            "the reading radius) do not cover, summed within the tolerance (mGal). Curvature "
            "lowers the terrain by the Earth's curvature; by default it is on with an outer zone.\n\n"
            "All layers must be in the stations' coordinate system, in metres; a raster without "
            "one is taken as in it. The result holds every attribute of the station and every "
            "column of kestrum-cli's table (station there is the station's order number)."
        )

    def initAlgorithm(self, config=None):  # noqa: N802
        self.addParameter(
            QgsProcessingParameterFeatureSource(
                self.STATIONS, tr("Gravity stations"), [QgsProcessing.TypeVectorPoint]
            )
        )
        self.addParameter(
            QgsProcessingParameterField(
                self.Z_FIELD,
                tr("Station height field (m)"),
                "z",
                self.STATIONS,
                QgsProcessingParameterField.Numeric,
            )
        )
        self.addParameter(
            QgsProcessingParameterField(
                self.ST_FIELD,
                tr("Instrument height field (m)"),
                "st",
                self.STATIONS,
                QgsProcessingParameterField.Numeric,
            )
        )
        self.addParameter(
            QgsProcessingParameterField(
                self.NAME_FIELD, tr("Station name field"), None, self.STATIONS, optional=True
            )
        )
        self.addParameter(
            QgsProcessingParameterField(
                self.GRAVITY_FIELD,
                tr("Observed gravity field"),
                None,
                self.STATIONS,
                QgsProcessingParameterField.Numeric,
                optional=True,
            )
        )
        self.addParameter(
            QgsProcessingParameterRasterLayer(self.TERRAIN, tr("Terrain (elevation raster)"), optional=True)
        )
        self.addParameter(
            QgsProcessingParameterFile(
                self.TERRAIN_FILE,
                tr("Terrain as points or a mesh file (instead of the raster)"),
                QgsProcessingParameterFile.File,
                optional=True,
                fileFilter=tr("Terrain points and meshes (*.txt *.xyz *.dat *.off *.ply *.vtk);;All files (*)"),
            )
        )
        self.addParameter(
            QgsProcessingParameterRasterLayer(
                self.REGIONAL_DEM, tr("Regional DEM (outer zone)"), optional=True
            )
        )
        self.addParameter(
            QgsProcessingParameterNumber(
                self.DENSITY,
                tr("Density (g/cm³)"),
                QgsProcessingParameterNumber.Double,
                2.0,
                minValue=0.0,
            )
        )
        self.addParameter(
            QgsProcessingParameterNumber(
                self.RADIUS, tr("Reading radius (m)"), QgsProcessingParameterNumber.Double, 50.0, minValue=0.0
            )
        )
        self.addParameter(
            QgsProcessingParameterNumber(
                self.FLAT_RADIUS,
                tr("Flattening radius (m)"),
                QgsProcessingParameterNumber.Double,
                0.0,
                minValue=0.0,
            )
        )
        self.addParameter(QgsProcessingParameterBoolean(self.MERGE, tr("Merge the stations into the terrain"), True))
        self.addParameter(
            QgsProcessingParameterNumber(
                self.OUTER_RADIUS,
                tr("Outer radius (m)"),
                QgsProcessingParameterNumber.Double,
                166735.0,
                minValue=0.0,
            )
        )
        self.addParameter(
            QgsProcessingParameterEnum(
                self.CURVATURE,
                tr("Earth's curvature"),
                [tr("With the outer zone"), tr("On"), tr("Off")],
                defaultValue=0,
            )
        )
        self.addParameter(
            QgsProcessingParameterNumber(
                self.TOLERANCE,
                tr("Outer zone tolerance (mGal)"),
                QgsProcessingParameterNumber.Double,
                0.001,
                minValue=0.0,
            )
        )
        self.addParameter(
            QgsProcessingParameterFeatureSink(
                self.OUTPUT, tr("Terrain corrections"), QgsProcessing.TypeVectorPoint
            )
        )

    def checkParameterValues(self, parameters, context):  # noqa: N802
        # QGIS 3.22 does not fall back to a field parameter's default when checking the values
        # (processing.run without Z_FIELD), although reading the parameter does. qgis_process
        # checks before asking the algorithm: there the fields must be given.
        filled = dict(parameters)
        for name in (self.Z_FIELD, self.ST_FIELD):
            if filled.get(name) in (None, ""):
                filled[name] = self.parameterDefinition(name).defaultValue()
        return super().checkParameterValues(filled, context)

    # ----------------------------------------------------------------------------------------

    def _field(self, parameters, name, context):
        fields = self.parameterAsFields(parameters, name, context)
        return fields[0] if fields else None

    def _check_crs(self, crs, what, stations_crs):
        # A raster without a coordinate system is taken to be in the stations' one.
        if not crs.isValid():
            return
        if not stations_crs.isValid():
            raise QgsProcessingException(
                tr("The stations have no coordinate system but {} is in {}: set the stations' one first.").format(
                    what, crs.authid() or crs.description()
                )
            )
        if crs != stations_crs:
            raise QgsProcessingException(
                tr(
                    "{} is in {} but the stations are in {}: reproject it to the stations' "
                    "coordinate system first (layers are never mixed)."
                ).format(what, crs.authid() or crs.description(), stations_crs.authid() or stations_crs.description())
            )

    def _raster_path(self, layer, what):
        if layer.providerType() != "gdal":
            raise QgsProcessingException(tr("{} must be a raster file GDAL reads.").format(what))
        source = layer.source()
        return os.path.abspath(source) if os.path.exists(source) else source

    def _write_stations(self, source, path, z_field, st_field, name_field, feedback):
        """The five-number station file; numbers are the features' order from 1."""
        features = []
        with open(path, "w", encoding="ascii") as out:
            for feature in source.getFeatures():
                if feedback.isCanceled():
                    return None
                label = feature[name_field] if name_field else None
                label = str(label) if label not in (None, NULL) else "#{}".format(feature.id())
                geometry = feature.geometry()
                if geometry is None or geometry.isEmpty():
                    raise QgsProcessingException(tr("Station {} has no point.").format(label))
                if geometry.isMultipart():
                    points = geometry.asMultiPoint()
                    if len(points) != 1:
                        raise QgsProcessingException(tr("Station {} has more than one point.").format(label))
                    point = points[0]
                else:
                    point = geometry.asPoint()
                values = []
                for field in (z_field, st_field):
                    value = feature[field]
                    try:
                        number = float(value) if value not in (None, NULL) else math.nan
                    except (TypeError, ValueError):
                        number = math.nan
                    if not math.isfinite(number):
                        raise QgsProcessingException(
                            tr("Station {} has no number in the field {}.").format(label, field)
                        )
                    values.append(number)
                features.append(feature)
                out.write(
                    "{} {!r} {!r} {!r} {!r}\n".format(len(features), point.x(), point.y(), values[0], values[1])
                )
        return features

    def processAlgorithm(self, parameters, context, feedback):  # noqa: N802
        source = self.parameterAsSource(parameters, self.STATIONS, context)
        if source is None:
            raise QgsProcessingException(self.invalidSourceError(parameters, self.STATIONS))
        stations_crs = source.sourceCrs()
        if stations_crs.isValid() and stations_crs.isGeographic():
            raise QgsProcessingException(
                tr("The stations are in geographic coordinates ({}): they must be in a projected system in metres.").format(
                    stations_crs.authid()
                )
            )
        z_field = self._field(parameters, self.Z_FIELD, context)
        st_field = self._field(parameters, self.ST_FIELD, context)
        name_field = self._field(parameters, self.NAME_FIELD, context)
        for field in (z_field, st_field):
            if field is None or source.fields().lookupField(field) < 0:
                raise QgsProcessingException(tr("The stations have no field {}.").format(field))

        raster = self.parameterAsRasterLayer(parameters, self.TERRAIN, context)
        terrain_file = self.parameterAsFile(parameters, self.TERRAIN_FILE, context)
        if (raster is None) == (not terrain_file):
            raise QgsProcessingException(tr("Give the terrain either as a raster or as a file, not both."))
        if raster is not None:
            self._check_crs(raster.crs(), tr("The terrain raster"), stations_crs)
            terrain_args = ["--terrain", self._raster_path(raster, tr("The terrain"))]
        else:
            if not os.path.isfile(terrain_file):
                raise QgsProcessingException(tr("The terrain file does not exist: {}").format(terrain_file))
            mesh = terrain_file.lower().endswith(MESH_EXTENSIONS)
            terrain_args = ["--mesh" if mesh else "--terrain", os.path.abspath(terrain_file)]

        regional = self.parameterAsRasterLayer(parameters, self.REGIONAL_DEM, context)
        outer_args = []
        if regional is not None:
            self._check_crs(regional.crs(), tr("The regional DEM"), stations_crs)
            outer_args = [
                "--regional-dem",
                self._raster_path(regional, tr("The regional DEM")),
                "--outer-radius",
                repr(self.parameterAsDouble(parameters, self.OUTER_RADIUS, context)),
                "--tolerance",
                repr(self.parameterAsDouble(parameters, self.TOLERANCE, context)),
            ]
        curvature = self.parameterAsEnum(parameters, self.CURVATURE, context)
        if curvature == 1:
            outer_args.append("--curvature")
        elif curvature == 2:
            outer_args.append("--no-curvature")

        cli = find_cli()
        folder = tempfile.mkdtemp(prefix="kestrum-")
        try:
            stations_path = os.path.join(folder, "stations.txt")
            result_path = os.path.join(folder, "result.txt")
            table_path = os.path.join(folder, "result.csv")
            features = self._write_stations(source, stations_path, z_field, st_field, name_field, feedback)
            if features is None:
                raise QgsProcessingException(tr("The run was cancelled."))
            if not features:
                raise QgsProcessingException(tr("The stations layer has no stations."))
            arguments = (
                [cli, "--stations", stations_path]
                + terrain_args
                + ["--out", result_path, "--csv", table_path]
                + ["--density", repr(self.parameterAsDouble(parameters, self.DENSITY, context))]
                + ["--radius", repr(self.parameterAsDouble(parameters, self.RADIUS, context))]
                + ["--flat-radius", repr(self.parameterAsDouble(parameters, self.FLAT_RADIUS, context))]
                + ["--merge" if self.parameterAsBoolean(parameters, self.MERGE, context) else "--no-merge"]
                + outer_args
            )
            self._run(arguments, folder, result_path, len(features), feedback)
            names, rows = self._read_table(table_path, len(features))

            csv_fields = QgsFields()
            for column in names:
                kind = QVariant.LongLong if column in INTEGER_COLUMNS else QVariant.Double
                csv_fields.append(QgsField(column, kind))
            fields = QgsProcessingUtils.combineFields(source.fields(), csv_fields)
            # The sink is made only now, so that a failed or cancelled run leaves no layer behind.
            sink, dest_id = self.parameterAsSink(
                parameters, self.OUTPUT, context, fields, source.wkbType(), source.sourceCrs()
            )
            if sink is None:
                raise QgsProcessingException(self.invalidSinkError(parameters, self.OUTPUT))
            for feature, row in zip(features, rows):
                out = QgsFeature(fields)
                out.setGeometry(feature.geometry())
                out.setAttributes(feature.attributes() + row)
                if not sink.addFeature(out, QgsFeatureSink.FastInsert):
                    raise QgsProcessingException(self.writeFeatureError(sink, parameters, self.OUTPUT))
            feedback.setProgress(100)
            return {self.OUTPUT: dest_id}
        finally:
            shutil.rmtree(folder, ignore_errors=True)

    def _run(self, arguments, folder, result_path, count, feedback):
        feedback.pushCommandInfo(" ".join(shlex.quote(a) for a in arguments))
        error_path = os.path.join(folder, "stderr.txt")
        output_path = os.path.join(folder, "stdout.txt")
        with open(error_path, "wb") as errors, open(output_path, "wb") as output:
            try:
                # A list and no shell: names of files and layers are never read as commands.
                process = subprocess.Popen(
                    arguments, stdin=subprocess.DEVNULL, stdout=output, stderr=errors
                )
            except OSError as e:
                raise QgsProcessingException(tr("kestrum-cli could not be started: {}").format(e))
            state = {"offset": 0, "lines": 0}
            try:
                while True:
                    try:
                        process.wait(timeout=0.1)
                        break
                    except subprocess.TimeoutExpired:
                        pass
                    if feedback.isCanceled():
                        break
                    done = count_new_lines(result_path, state)
                    feedback.setProgress(100.0 * min(done, count) / count)
            finally:
                stop_process(process)
        if feedback.isCanceled():
            raise QgsProcessingException(tr("The run was cancelled."))
        with open(output_path, "rb") as f:
            said = f.read().decode("utf-8", "replace").strip()
        if said:
            feedback.pushConsoleInfo(said)
        with open(error_path, "rb") as f:
            complaint = f.read().decode("utf-8", "replace").strip()
        code = process.returncode
        if code != 0:
            if code < 0:
                raise QgsProcessingException(tr("kestrum-cli was stopped by signal {}.").format(-code))
            raise QgsProcessingException(
                tr("kestrum-cli failed (exit code {}): {}").format(code, complaint or tr("no message"))
            )
        if complaint:
            # Warnings of a complete run (stations without triangles, heights off the terrain).
            if hasattr(feedback, "pushWarning"):
                feedback.pushWarning(complaint)
            else:
                feedback.reportError(complaint, False)

    def _read_table(self, path, count):
        with open(path, newline="", encoding="utf-8") as f:
            reader = csv.reader(f)
            names = next(reader, None)
            rows = list(reader)
        if not names or len(rows) != count:
            raise QgsProcessingException(
                tr("kestrum-cli's table has {} stations instead of {}.").format(len(rows), count)
            )
        values = []
        for number, row in enumerate(rows, start=1):
            if len(row) != len(names) or row[0] != str(number):
                raise QgsProcessingException(tr("kestrum-cli's table is not in the stations' order."))
            converted = []
            for column, text in zip(names, row):
                if text == "":
                    converted.append(NULL)
                elif column in INTEGER_COLUMNS:
                    converted.append(int(text))
                else:
                    converted.append(float(text))
            values.append(converted)
        return names, values
