<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL">
<context>
    <name>Kestrum</name>
    <message>
        <source>kestrum-cli was not found: set its path in Processing options (Providers, Kestrum) or put it on PATH.</source>
        <translation>Nie znaleziono programu kestrum-cli: wskaż go w opcjach Processing (Dostawcy, Kestrum) albo dodaj jego folder do PATH.</translation>
    </message>
    <message>
        <source>Terrain correction</source>
        <translation>Poprawka terenowa</translation>
    </message>
    <message>
        <source>Gravity</source>
        <translation>Grawimetria</translation>
    </message>
    <message>
        <source>Computes the terrain correction (mGal) of every gravity station with kestrum-cli.

Stations: a point layer with the station's height (z) and the instrument height (st) in metres; a name and the observed gravity are only carried over to the result.

Inner zone: the terrain (an elevation raster, or a file of terrain points or a triangle mesh) within the reading radius of each station, as prisms of the given density between the terrain and the station's height. Flattening radius: the terrain is levelled to the station's height within it. Merge: the stations are added to the terrain.

Outer zone (only with a regional DEM): the regional terrain everywhere within the outer radius that the inner terrain's counted triangles (all three corners within the reading radius) do not cover, summed within the tolerance (mGal). Curvature lowers the terrain by the Earth's curvature; by default it is on with an outer zone.

All layers must be in the stations' coordinate system, in metres; a raster without one is taken as in it. The result holds every attribute of the station and every column of kestrum-cli's table (station there is the station's order number).</source>
        <translation>Liczy poprawkę terenową (mGal) każdej stacji grawimetrycznej programem kestrum-cli.

Stacje: warstwa punktowa z wysokością stacji (z) i wysokością instrumentu (st) w metrach; nazwa i obserwowana siła ciężkości są tylko przenoszone do wyniku.

Strefa wewnętrzna: teren (raster wysokości albo plik punktów terenu lub siatki trójkątów) w promieniu sczytywania wokół każdej stacji, jako graniastosłupy o podanej gęstości między terenem a wysokością stacji. Promień pominięcia: w nim teren jest wyrównany do wysokości stacji. Dodaj do geodezji: stacje są dodawane do terenu.

Strefa zewnętrzna (tylko z regionalnym modelem terenu): teren regionalny wszędzie w promieniu strefy zewnętrznej, gdzie nie sięgają liczone trójkąty terenu wewnętrznego (te, których trzy wierzchołki leżą w promieniu sczytywania), sumowany z podaną dokładnością (mGal). Krzywizna obniża teren o krzywiznę Ziemi; domyślnie jest włączona ze strefą zewnętrzną.

Wszystkie warstwy muszą być w układzie współrzędnych stacji, w metrach; raster bez układu jest brany jako w nim. Wynik zawiera wszystkie atrybuty stacji i wszystkie kolumny tabeli kestrum-cli (station to tam numer kolejny stacji).</translation>
    </message>
    <message>
        <source>Gravity stations</source>
        <translation>Stacje grawimetryczne</translation>
    </message>
    <message>
        <source>Station height field (m)</source>
        <translation>Pole wysokości stacji (m)</translation>
    </message>
    <message>
        <source>Instrument height field (m)</source>
        <translation>Pole wysokości instrumentu (m)</translation>
    </message>
    <message>
        <source>Station name field</source>
        <translation>Pole nazwy stacji</translation>
    </message>
    <message>
        <source>Observed gravity field</source>
        <translation>Pole obserwowanej siły ciężkości</translation>
    </message>
    <message>
        <source>Terrain (elevation raster)</source>
        <translation>Teren (raster wysokości)</translation>
    </message>
    <message>
        <source>Terrain as points or a mesh file (instead of the raster)</source>
        <translation>Teren jako plik punktów lub siatki (zamiast rastra)</translation>
    </message>
    <message>
        <source>Regional DEM (outer zone)</source>
        <translation>Regionalny model terenu (strefa zewnętrzna)</translation>
    </message>
    <message>
        <source>Density (g/cm³)</source>
        <translation>Gęstość (g/cm³)</translation>
    </message>
    <message>
        <source>Reading radius (m)</source>
        <translation>Promień sczytywania (m)</translation>
    </message>
    <message>
        <source>Flattening radius (m)</source>
        <translation>Promień pominięcia (m)</translation>
    </message>
    <message>
        <source>Merge the stations into the terrain</source>
        <translation>Dodaj do geodezji</translation>
    </message>
    <message>
        <source>Outer radius (m)</source>
        <translation>Promień strefy zewnętrznej (m)</translation>
    </message>
    <message>
        <source>Earth's curvature</source>
        <translation>Krzywizna Ziemi</translation>
    </message>
    <message>
        <source>Outer zone tolerance (mGal)</source>
        <translation>Dokładność strefy zewnętrznej (mGal)</translation>
    </message>
    <message>
        <source>Terrain corrections</source>
        <translation>Poprawki terenowe</translation>
    </message>
    <message>
        <source>Give the terrain either as a raster or as a file, not both.</source>
        <translation>Podaj teren albo jako raster, albo jako plik (jedno z dwóch).</translation>
    </message>
    <message>
        <source>The terrain raster</source>
        <translation>Raster terenu</translation>
    </message>
    <message>
        <source>The regional DEM</source>
        <translation>Regionalny model terenu</translation>
    </message>
    <message>
        <source>The run was cancelled.</source>
        <translation>Obliczenia przerwano.</translation>
    </message>
    <message>
        <source>The kestrum-cli program set in the Processing options is not an executable file: {}</source>
        <translation>Program kestrum-cli wskazany w opcjach Processing nie jest plikiem wykonywalnym: {}</translation>
    </message>
    <message>
        <source>Terrain points and meshes (*.txt *.xyz *.dat *.off *.ply *.vtk);;All files (*)</source>
        <translation>Punkty terenu i siatki (*.txt *.xyz *.dat *.off *.ply *.vtk);;Wszystkie pliki (*)</translation>
    </message>
    <message>
        <source>With the outer zone</source>
        <translation>Ze strefą zewnętrzną</translation>
    </message>
    <message>
        <source>On</source>
        <translation>Włączona</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Wyłączona</translation>
    </message>
    <message>
        <source>The terrain</source>
        <translation>Teren</translation>
    </message>
    <message>
        <source>The stations layer has no stations.</source>
        <translation>Warstwa stacji nie ma żadnej stacji.</translation>
    </message>
    <message>
        <source>kestrum-cli's table is not in the stations' order.</source>
        <translation>Tabela kestrum-cli nie jest w kolejności stacji.</translation>
    </message>
    <message>
        <source>The stations have no coordinate system but {} is in {}: set the stations' one first.</source>
        <translation>Stacje nie mają układu współrzędnych, a {} jest w {}: najpierw ustaw układ stacji.</translation>
    </message>
    <message>
        <source>{} is in {} but the stations are in {}: reproject it to the stations' coordinate system first (layers are never mixed).</source>
        <translation>{} jest w {}, a stacje w {}: najpierw przelicz go do układu stacji (warstwy w różnych układach nie są łączone).</translation>
    </message>
    <message>
        <source>{} must be a raster file GDAL reads.</source>
        <translation>{} musi być plikiem rastra czytanym przez GDAL.</translation>
    </message>
    <message>
        <source>The stations are in geographic coordinates ({}): they must be in a projected system in metres.</source>
        <translation>Stacje są we współrzędnych geograficznych ({}): muszą być w układzie odwzorowania w metrach.</translation>
    </message>
    <message>
        <source>kestrum-cli failed (exit code {}): {}</source>
        <translation>kestrum-cli zakończył się błędem (kod wyjścia {}): {}</translation>
    </message>
    <message>
        <source>no message</source>
        <translation>bez komunikatu</translation>
    </message>
    <message>
        <source>kestrum-cli's table has {} stations instead of {}.</source>
        <translation>Tabela kestrum-cli ma {} stacji zamiast {}.</translation>
    </message>
    <message>
        <source>The stations have no field {}.</source>
        <translation>Stacje nie mają pola {}.</translation>
    </message>
    <message>
        <source>The terrain file does not exist: {}</source>
        <translation>Plik terenu nie istnieje: {}</translation>
    </message>
    <message>
        <source>kestrum-cli was stopped by signal {}.</source>
        <translation>kestrum-cli zatrzymano sygnałem {}.</translation>
    </message>
    <message>
        <source>Station {} has no point.</source>
        <translation>Stacja {} nie ma punktu.</translation>
    </message>
    <message>
        <source>kestrum-cli could not be started: {}</source>
        <translation>Nie można uruchomić kestrum-cli: {}</translation>
    </message>
    <message>
        <source>Station {} has more than one point.</source>
        <translation>Stacja {} ma więcej niż jeden punkt.</translation>
    </message>
    <message>
        <source>Station {} has no number in the field {}.</source>
        <translation>Stacja {} nie ma liczby w polu {}.</translation>
    </message>
    <message>
        <source>Kestrum terrain corrections</source>
        <translation>Poprawki terenowe Kestrum</translation>
    </message>
    <message>
        <source>kestrum-cli program</source>
        <translation>Program kestrum-cli</translation>
    </message>
</context>
</TS>
