from qgis.core import QgsApplication

from .i18n_setup import install_translator
from .provider import KestrumProvider


class KestrumPlugin:
    """Adds the Kestrum provider to the Processing toolbox; the plugin has no window of its own."""

    def __init__(self, iface):
        self.iface = iface
        self.provider = None

    def initProcessing(self):  # noqa: N802
        # QGIS calls this for qgis_process and initGui in the window: the provider is added once.
        if self.provider is not None:
            return
        install_translator()
        self.provider = KestrumProvider()
        QgsApplication.processingRegistry().addProvider(self.provider)

    def initGui(self):  # noqa: N802
        self.initProcessing()

    def unload(self):
        if self.provider is not None:
            QgsApplication.processingRegistry().removeProvider(self.provider)
            self.provider = None
