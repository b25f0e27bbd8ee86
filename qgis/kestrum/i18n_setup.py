import os

from qgis.core import QgsApplication
from qgis.PyQt.QtCore import QCoreApplication, QTranslator

_translator = None


def tr(text):
    return QCoreApplication.translate("Kestrum", text)


def qgis_language():
    """The language QGIS itself uses: its own setting when overridden, else the system's."""
    locale = QgsApplication.locale() or ""
    return locale.split("_")[0].split("-")[0].lower()


def install_translator():
    # English is the source text: only other languages need a catalogue.
    global _translator
    if _translator is not None:
        return
    language = qgis_language()
    if not language or language == "en":
        return
    path = os.path.join(os.path.dirname(__file__), "i18n", "kestrum_{}.qm".format(language))
    if not os.path.exists(path):
        return
    translator = QTranslator()
    if translator.load(path):
        QCoreApplication.installTranslator(translator)
        _translator = translator
