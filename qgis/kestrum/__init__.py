def classFactory(iface):  # noqa: N802 (QGIS calls it by this name)
    from .plugin import KestrumPlugin

    return KestrumPlugin(iface)
