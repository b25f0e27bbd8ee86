import os

from qgis.core import QgsProcessingProvider
from qgis.PyQt.QtGui import QIcon

from .algorithm import TerrainCorrectionAlgorithm
from .i18n_setup import install_translator, tr

# The Processing setting that names the kestrum-cli program (empty: look beside the plugin,
# then on PATH).
CLI_SETTING = "KESTRUM_CLI"


class KestrumProvider(QgsProcessingProvider):
    def __init__(self):
        super().__init__()
        install_translator()

    def id(self):
        return "kestrum"

    def name(self):
        return "Kestrum"

    def longName(self):  # noqa: N802
        return tr("Kestrum terrain corrections")

    def icon(self):
        return QIcon(os.path.join(os.path.dirname(__file__), "icon.svg"))

    def load(self):
        try:
            from processing.core.ProcessingConfig import ProcessingConfig, Setting
        except ImportError:  # Processing's Python part is missing: the setting is read directly
            return super().load()
        ProcessingConfig.settingIcons[self.name()] = self.icon()
        ProcessingConfig.addSetting(
            Setting(self.name(), CLI_SETTING, tr("kestrum-cli program"), "", valuetype=Setting.FILE)
        )
        ProcessingConfig.readSettings()
        self.refreshAlgorithms()
        return True

    def unload(self):
        try:
            from processing.core.ProcessingConfig import ProcessingConfig

            ProcessingConfig.removeSetting(CLI_SETTING)
        except ImportError:
            pass

    def loadAlgorithms(self):  # noqa: N802
        self.addAlgorithm(TerrainCorrectionAlgorithm())
