<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="pl_PL">
<context>
    <name></name>
    <message id="run-not-found">
        <source>Nie znaleziono pliku:</source>
        <translation>File not found:</translation>
    </message>
    <message id="run-overwrite">
        <source>Plik wynikowy o tej nazwie istnieje
&#xd;         Czy nadpisać?</source>
        <translation>A result file of this name exists.
Overwrite it?</translation>
    </message>
    <message id="run-density-conversion">
        <source>Błąd konwersji gęstości podanej w oknie na liczbę</source>
        <translation>The density given in the window is not a number</translation>
    </message>
    <message id="run-radius-conversion">
        <source>Błąd konwersji promienia podanego w oknie na liczbę</source>
        <translation>The radius given in the window is not a number</translation>
    </message>
    <message id="run-flat-radius-conversion">
        <source>Błąd konwersji promienia do wypłaszczenia podanego w oknie na liczbę</source>
        <translation>The flattening radius given in the window is not a number</translation>
    </message>
    <message id="run-radii-order">
        <source>Promierń pominięcia większy od promienia sczytywania</source>
        <translation>The flattening radius is not less than the reading radius</translation>
    </message>
    <message id="run-radius-not-positive">
        <source>Promień sczytywania poprawki musi być większy od zera</source>
        <translation>The reading radius of the correction must be more than zero</translation>
    </message>
    <message id="run-flat-radius-negative">
        <source>Promień do wypłaszczenia nie może być ujemny</source>
        <translation>The flattening radius cannot be negative</translation>
    </message>
    <message id="run-result-is-input">
        <source>Plik wynikowy jest jednym z plików wejściowych:</source>
        <translation>The result file is one of the input files:</translation>
    </message>
    <message id="run-station-file-error">
        <source>Błąd w pliku pomiarowym</source>
        <translation>Error in the station file</translation>
    </message>
    <message id="run-terrain-file-error">
        <source>Błąd w pliku terenowym</source>
        <translation>Error in the terrain file</translation>
    </message>
    <message id="run-mesh-file-rejected">
        <source>Błąd w pliku z trójkatami</source>
        <translation>Error in the triangle file</translation>
    </message>
    <message id="run-adding-points">
        <source>Dodaję punkty w promieniu%1</source>
        <translation>Adding points within the radius %1</translation>
    </message>
    <message id="run-triangulating">
        <source>Liczę triangulację</source>
        <translation>Triangulating</translation>
    </message>
    <message id="run-triangulation-done">
        <source>Triangulacja zakończona</source>
        <translation>Triangulation done</translation>
    </message>
    <message id="run-computing-correction">
        <source>Liczę poprawkę</source>
        <translation>Computing the correction</translation>
    </message>
    <message id="run-finished">
        <source>Obliczenia zakończone</source>
        <translation>Computation finished</translation>
    </message>
    <message id="run-cannot-resume">
        <source>Nie można wznowić obliczeń</source>
        <translation>Cannot resume the computation</translation>
    </message>
    <message id="run-regional-dem-error">
        <source>Błąd w regionalnym modelu terenu</source>
        <translation>Error in the regional terrain model</translation>
    </message>
    <message id="run-outer-radius-too-small">
        <source>Promień strefy zewnętrznej musi być większy od promienia sczytywania</source>
        <translation>The radius of the outer zone must be more than the reading radius</translation>
    </message>
    <message id="run-computing-with-outer-zone">
        <source>Liczę poprawkę ze strefą zewnętrzną</source>
        <translation>Computing the correction with the outer zone</translation>
    </message>
    <message id="run-failed">
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message id="cli-density-conversion">
        <source>Błąd konwersji gęstości podanej w --density na liczbę</source>
        <translation>The density given in --density is not a number</translation>
    </message>
    <message id="cli-radius-conversion">
        <source>Błąd konwersji promienia podanego w --radius na liczbę</source>
        <translation>The radius given in --radius is not a number</translation>
    </message>
    <message id="cli-flat-radius-conversion">
        <source>Błąd konwersji promienia do wypłaszczenia podanego w --flat-radius na liczbę</source>
        <translation>The flattening radius given in --flat-radius is not a number</translation>
    </message>
    <message id="cli-overwrite-refused">
        <source>Plik %1 istnieje (--out); zastąpi go dopiero --overwrite</source>
        <translation>The file %1 exists (--out); only --overwrite replaces it</translation>
    </message>
    <message id="cli-section-files">
        <source>Pliki wejściowe i wynikowe:</source>
        <translation>Input and output:</translation>
    </message>
    <message id="cli-help-stations">
        <source>  --stations PLIK     plik stacji, jedna stacja w wierszu: nr x y z st; albo tabela z
                      nagłówkiem nazywającym kolumny station, x, y, z, st i opcjonalnie g
                      (zmierzone przyspieszenie, mGal), rozdzielanymi tabulatorami,
                      średnikami, przecinkami lub odstępami; nazwy stacji mogą być tekstem
</source>
        <translation>  --stations FILE     station file, one station a line: nr x y z st; or a table with a
                      header naming its columns station, x, y, z, st and optional g
                      (observed gravity, mGal), separated by tabs, semicolons, commas
                      or blanks; station names may be text
</translation>
    </message>
    <message id="cli-help-terrain">
        <source>  --terrain PLIK      teren: plik punktów, jeden punkt w wierszu: x y z (triangulowany
                      tutaj), albo raster wysokości czytany przez GDAL (GeoTIFF, siatka
                      ASCII, ...), użyty jako siatka środków komórek i czytany tylko
                      wokół stacji
</source>
        <translation>  --terrain FILE      terrain: a point file, one point a line: x y z (triangulated here),
                      or an elevation raster GDAL reads (GeoTIFF, ASCII grid, ...), used
                      as its own grid of cell centres and read only around the stations
</translation>
    </message>
    <message id="cli-help-band">
        <source>  --band N            kanał rastra o kilku kanałach (numerowane od 1)
</source>
        <translation>  --band N            the band of a raster with several (1-based)
</translation>
    </message>
    <message id="cli-help-mesh">
        <source>  --mesh PLIK         gotowy teren z trójkątów: siatka OFF, PLY ASCII albo VTK ASCII
</source>
        <translation>  --mesh FILE         ready triangulated terrain: an OFF, ASCII PLY or ASCII VTK mesh
</translation>
    </message>
    <message id="cli-help-out">
        <source>  --out PLIK          plik wynikowy; istniejący zastąpi tylko --overwrite
</source>
        <translation>  --out FILE          result file; an existing file is refused unless --overwrite
</translation>
    </message>
    <message id="cli-help-overwrite">
        <source>  --overwrite         zastąp istniejący plik wynikowy
</source>
        <translation>  --overwrite         replace an existing result file
</translation>
    </message>
    <message id="cli-help-resume">
        <source>  --resume            dokończ przerwane obliczenia (proces zabity, komputer uruchomiony
                      ponownie) od stacji zapisanych już w pliku wynikowym, po sprawdzeniu,
                      że należą do tych samych danych i ustawień (dane do wznowienia, które
                      każde obliczenie zapisuje obok pliku wynikowego, PLIK.kestrum)
</source>
        <translation>  --resume            continue a run that was stopped (killed, the machine rebooted) from
                      the stations already in the result file, after checking that they
                      belong to the same inputs and settings (the resume data that every
                      run writes beside the result file, FILE.kestrum)
</translation>
    </message>
    <message id="cli-help-save-mesh">
        <source>  --save-mesh PLIK    po obliczeniach zapisz użyty teren i trójkąty jako siatkę w formacie
                      z rozszerzenia: .off, .ply albo .vtk (późniejsze obliczenia z
                      --mesh PLIK dają te same wyniki)
</source>
        <translation>  --save-mesh FILE    after the run, write the terrain and triangles used as a mesh in
                      the format the extension names: .off, .ply or .vtk (a later run
                      with --mesh FILE reproduces the results)
</translation>
    </message>
    <message id="cli-help-map">
        <source>  --map PLIK          po obliczeniach narysuj poprawki na tle terenu jako obraz:
                      .png, .jpg albo .jpeg (bez ekranu)
</source>
        <translation>  --map FILE          after the run, draw the corrections on the terrain into an image:
                      .png, .jpg or .jpeg (needs no display)
</translation>
    </message>
    <message id="cli-help-map-size">
        <source>  --map-size SxW      rozmiar mapy w pikselach, każdy bok od 100 do 10000 (domyślnie
                      1600x1200)
</source>
        <translation>  --map-size WxH      size of the map in pixels, each side 100 to 10000 (default 1600x1200)
</translation>
    </message>
    <message id="cli-help-csv">
        <source>  --csv PLIK          zapisz też stacje jako tabelę: wiersz nagłówka, przecinki, pełna
                      dokładność, z kontrolą wysokości i ustawieniami, wiersz zaraz po
                      policzeniu stacji
</source>
        <translation>  --csv FILE          also write the stations as a table: a header line, comma-separated,
                      full precision, with the height check and the settings, a row as
                      soon as its station is done
</translation>
    </message>
    <message id="cli-help-gpkg">
        <source>  --gpkg PLIK         ta sama tabela jako warstwa punktów GeoPackage &quot;stacje&quot; dla GIS
                      (istniejący CSV lub GeoPackage zastąpi tylko --overwrite)
</source>
        <translation>  --gpkg FILE         the same table as a GeoPackage point layer &quot;stacje&quot; for GIS
                      (an existing CSV or GeoPackage is replaced only with --overwrite)
</translation>
    </message>
    <message id="cli-section-numbers">
        <source>Liczby (zawsze z kropką dziesiętną &quot;.&quot;):</source>
        <translation>Numbers (always with &quot;.&quot; as the decimal point):</translation>
    </message>
    <message id="cli-help-density">
        <source>  --density D         gęstość skał w g/cm3 (domyślnie 2)
</source>
        <translation>  --density D         rock density in g/cm3 (default 2)
</translation>
    </message>
    <message id="cli-help-radius">
        <source>  --radius R          promień sczytywania w metrach (domyślnie 50)
</source>
        <translation>  --radius R          reading radius in metres (default 50)
</translation>
    </message>
    <message id="cli-help-flat-radius">
        <source>  --flat-radius F     promień wypłaszczenia wokół stacji w metrach (domyślnie 0);
                      musi być mniejszy od promienia sczytywania
</source>
        <translation>  --flat-radius F     flattening radius around the stations in metres (default 0);
                      must be less than the reading radius
</translation>
    </message>
    <message id="cli-help-height-tolerance">
        <source>  --height-tolerance M  stacje, których wysokość różni się od wysokości terenu o więcej
                      niż M metrów, są wymienione w ostrzeżeniu (domyślnie 1)
</source>
        <translation>  --height-tolerance M  stations whose ground height differs from the terrain&apos;s by more
                      than M metres are named in a warning (default 1)
</translation>
    </message>
    <message id="cli-section-terrain">
        <source>Punkty terenu i rastry:</source>
        <translation>Terrain points and rasters:</translation>
    </message>
    <message id="cli-help-merge">
        <source>  --merge             dodaj stacje do terenu i wypłaszcz wokół nich (domyślnie)
</source>
        <translation>  --merge             add the stations to the terrain and flatten around them (default)
</translation>
    </message>
    <message id="cli-help-no-merge">
        <source>  --no-merge          użyj terenu tak, jak został wczytany
</source>
        <translation>  --no-merge          use the terrain as read
</translation>
    </message>
    <message id="cli-section-outer">
        <source>Strefa zewnętrzna (regionalny model terenu):</source>
        <translation>Outer zone (the regional terrain):</translation>
    </message>
    <message id="cli-help-regional-dem">
        <source>  --regional-dem PLIK raster wysokości czytany przez GDAL (układ prostokątny, metry),
                      zwykle rzadszy od terenu: jego teren do --outer-radius wszędzie
                      tam, gdzie nie sięgają liczone trójkąty terenu, dochodzi do każdej
                      poprawki
</source>
        <translation>  --regional-dem FILE an elevation raster GDAL reads (projected, metres), usually
                      coarser than the terrain: its terrain out to --outer-radius,
                      wherever the counted terrain triangles do not reach, is added to
                      every correction
</translation>
    </message>
    <message id="cli-help-regional-band">
        <source>  --regional-band N   kanał rastra regionalnego o kilku kanałach (numerowane od 1)
</source>
        <translation>  --regional-band N   the band of a regional raster with several (1-based)
</translation>
    </message>
    <message id="cli-help-outer-radius">
        <source>  --outer-radius R    gdzie kończy się strefa zewnętrzna, w metrach od stacji (domyślnie
                      166735); musi być większy od promienia sczytywania
</source>
        <translation>  --outer-radius R    where the outer zone ends, metres from the station (default
                      166735); must be more than the reading radius
</translation>
    </message>
    <message id="cli-help-curvature">
        <source>  --curvature         obniż teren o krzywiznę Ziemi, d*d/(2*6371 km) w odległości d
                      od stacji (domyślnie z --regional-dem)
</source>
        <translation>  --curvature         lower the terrain by the Earth&apos;s curvature, d*d/(2*6371 km) at
                      the distance d from the station (default with --regional-dem)
</translation>
    </message>
    <message id="cli-help-no-curvature">
        <source>  --no-curvature      teren płaski (domyślnie bez --regional-dem)
</source>
        <translation>  --no-curvature      keep the terrain flat (default without --regional-dem)
</translation>
    </message>
    <message id="cli-help-tolerance">
        <source>  --tolerance T       o ile mGal strefa zewnętrzna stacji może różnić się od sumy
                      wszystkich trójkątów regionalnych (domyślnie 0.001); 0 sumuje każdy
</source>
        <translation>  --tolerance T       mGal the outer zone of a station may differ from the sum of
                      every regional triangle (default 0.001); 0 sums every one
</translation>
    </message>
    <message id="cli-section-running">
        <source>Obliczenia:</source>
        <translation>Running:</translation>
    </message>
    <message id="cli-help-threads">
        <source>  --threads N         wątki pętli stacji (domyślnie: wszystkie rdzenie)
</source>
        <translation>  --threads N         threads for the station loop (default: every core)
</translation>
    </message>
    <message id="cli-help-stats">
        <source>  --stats             po obliczeniach wypisz na standardowe wyjście błędów czas każdego
                      etapu, liczbę policzonych prostopadłościanów i szczyt pamięci
</source>
        <translation>  --stats             print the time of each stage, the prisms evaluated and the peak
                      memory on standard error when the run ends
</translation>
    </message>
    <message id="cli-help-help">
        <source>
  -h, --help          pokaż tę pomoc
</source>
        <translation>
  -h, --help          show this help
</translation>
    </message>
    <message id="cli-help-version">
        <source>  --version           pokaż wersję
</source>
        <translation>  --version           show the version
</translation>
    </message>
    <message id="cli-exit-status">
        <source>Kod wyjścia: 0, gdy plik wynikowy jest kompletny, 1, gdy nie udało się odczytać danych
wejściowych lub zapisać wyniku (komunikat na standardowym wyjściu błędów), 2 przy błędzie
wywołania: nieznana opcja, liczba, której nie da się odczytać lub spoza zakresu, opcje,
które się wykluczają, wykryte przed odczytem jakiegokolwiek pliku. Stacje bez żadnego
trójkąta w promieniu sczytywania dostają poprawkę 0 i są wymienione w ostrzeżeniu na
standardowym wyjściu błędów, podobnie jak stacje, których wysokość nie zgadza się z terenem.
</source>
        <translation>Exit status: 0 when the result file is complete, 1 when an input could not be read or
an output not written (the message is on standard error), 2 for a mistake on the command
line: an unknown option, a number that does not parse or is out of range, options that do
not go together, found before any file is read. Stations without any triangle within
the reading radius get the correction 0 and are named in a warning on standard error, as
are stations whose height disagrees with the terrain.
</translation>
    </message>
    <message id="cli-usage">
        <source>Użycie: %1

</source>
        <translation>Usage: %1

</translation>
    </message>
    <message id="cli-try-help">
        <source>Spróbuj &apos;%1 --help&apos;.</source>
        <translation>Try &apos;%1 --help&apos;.</translation>
    </message>
    <message id="cli-unknown-argument">
        <source>nieznany argument &apos;%1&apos;</source>
        <translation>unknown argument &apos;%1&apos;</translation>
    </message>
    <message id="cli-needs-value">
        <source>%1 wymaga wartości</source>
        <translation>%1 needs a value</translation>
    </message>
    <message id="cli-band-error">
        <source>--band wymaga liczby całkowitej &gt;= 1</source>
        <translation>--band needs a whole number &gt;= 1</translation>
    </message>
    <message id="cli-regional-band-error">
        <source>--regional-band wymaga liczby całkowitej &gt;= 1</source>
        <translation>--regional-band needs a whole number &gt;= 1</translation>
    </message>
    <message id="cli-threads-error">
        <source>--threads wymaga liczby całkowitej &gt;= 1</source>
        <translation>--threads needs a whole number &gt;= 1</translation>
    </message>
    <message id="cli-map-size-error">
        <source>--map-size wymaga SZEROKOŚĆxWYSOKOŚĆ, każda od 100 do 10000 pikseli</source>
        <translation>--map-size needs WIDTHxHEIGHT, each 100 to 10000 pixels</translation>
    </message>
    <message id="cli-height-tolerance-error">
        <source>--height-tolerance wymaga liczby metrów &gt;= 0</source>
        <translation>--height-tolerance needs a number of metres &gt;= 0</translation>
    </message>
    <message id="cli-outer-radius-error">
        <source>--outer-radius wymaga liczby metrów &gt; 0</source>
        <translation>--outer-radius needs a number of metres &gt; 0</translation>
    </message>
    <message id="cli-tolerance-error">
        <source>--tolerance wymaga liczby mGal &gt;= 0</source>
        <translation>--tolerance needs a number of mGal &gt;= 0</translation>
    </message>
    <message id="cli-stations-required">
        <source>--stations jest wymagane</source>
        <translation>--stations is required</translation>
    </message>
    <message id="cli-out-required">
        <source>--out jest wymagane</source>
        <translation>--out is required</translation>
    </message>
    <message id="cli-terrain-or-mesh">
        <source>podaj dokładnie jedno z --terrain i --mesh</source>
        <translation>give exactly one of --terrain and --mesh</translation>
    </message>
    <message id="cli-map-size-needs-map">
        <source>--map-size wymaga --map</source>
        <translation>--map-size needs --map</translation>
    </message>
    <message id="cli-outer-needs-dem">
        <source>--outer-radius, --regional-band i --tolerance wymagają --regional-dem</source>
        <translation>--outer-radius, --regional-band and --tolerance need --regional-dem</translation>
    </message>
    <message id="cli-save-mesh-extension">
        <source>--save-mesh wymaga nazwy zakończonej na .off, .ply albo .vtk</source>
        <translation>--save-mesh needs a name ending in .off, .ply or .vtk</translation>
    </message>
    <message id="cli-map-extension">
        <source>--map wymaga nazwy zakończonej na .png, .jpg albo .jpeg</source>
        <translation>--map needs a name ending in .png, .jpg or .jpeg</translation>
    </message>
    <message id="cli-same-file">
        <source>%1 wskazuje ten sam plik co %2</source>
        <translation>%1 names the same file as %2</translation>
    </message>
    <message id="cli-no-folder">
        <source>Nie można zapisać pliku %1: nie ma folderu %2</source>
        <translation>Cannot write the file %1: there is no folder %2</translation>
    </message>
    <message id="cli-folder-not-writable">
        <source>Nie można zapisać pliku %1: brak prawa zapisu w folderze %2 (%3)</source>
        <translation>Cannot write the file %1: no permission to write in the folder %2 (%3)</translation>
    </message>
    <message id="cli-is-folder">
        <source>Nie można zapisać pliku %1: to folder, nie plik</source>
        <translation>Cannot write the file %1: it is a folder, not a file</translation>
    </message>
    <message id="cli-table-exists">
        <source>Plik %1 istnieje (%2); zastąpi go dopiero --overwrite</source>
        <translation>The file %1 exists (%2); only --overwrite replaces it</translation>
    </message>
    <message id="cli-without-map">
        <source>ten %1 zbudowano bez Qt: --map jest niedostępne</source>
        <translation>this %1 was built without Qt: --map is not available</translation>
    </message>
    <message id="cli-invocation">
        <source>kestrum-cli --stations PLIK (--terrain PLIK | --mesh PLIK) --out PLIK [opcje]</source>
        <translation>kestrum-cli --stations FILE (--terrain FILE | --mesh FILE) --out FILE [options]</translation>
    </message>
    <message id="cli-about">
        <source>Liczy poprawkę terenową każdej stacji grawimetrycznej i zapisuje plik wynikowy: jeden
wiersz na stację z jej numerem, x, y, wysokością punktu pomiaru (z + st) i poprawką w mGal.
</source>
        <translation>Computes the terrain correction of every gravity station and writes the result file:
one line per station with its number, x, y, the height of the measuring point (z + st)
and the correction in mGal.
</translation>
    </message>
    <message id="mpi-invocation">
        <source>mpirun -n N kestrum-mpi --stations PLIK (--terrain PLIK | --mesh PLIK) --out PLIK [opcje]</source>
        <translation>mpirun -n N kestrum-mpi --stations FILE (--terrain FILE | --mesh FILE) --out FILE [options]</translation>
    </message>
    <message id="mpi-about">
        <source>Liczy poprawkę terenową każdej stacji grawimetrycznej tak jak kestrum-cli, dzieląc stacje
między procesy zadania MPI. Proces 0 zapisuje plik wynikowy i tabele, bajt w bajt takie jak
z kestrum-cli. --threads liczy wątki każdego procesu (domyślnie: rdzenie przydzielone
procesowi albo rdzenie węzła podzielone między jego procesy).
</source>
        <translation>Computes the terrain correction of every gravity station as kestrum-cli does, with the
stations shared among the ranks of an MPI job. Rank 0 writes the result file and the
tables, byte for byte those of kestrum-cli. --threads counts the threads of each rank
(default: the cores given to the rank, or the node&apos;s cores shared among its ranks).
</translation>
    </message>
    <message id="mpi-kept">
        <source>%1: zapisano %2 z %3 stacji; resztę policzy to samo polecenie z --resume</source>
        <translation>%1: %2 of %3 stations written; the same command with --resume computes the rest</translation>
    </message>
    <message id="mpi-rank">
        <source>%1 (proces %2):</source>
        <translation>%1 (rank %2):</translation>
    </message>
    <message id="mpi-interrupted">
        <source>%1: obliczenia przerwane (sygnał zakończenia; mpirun wysyła go, gdy inny proces zginął)</source>
        <translation>%1: the run was stopped (a termination signal; mpirun sends it when another rank has died)</translation>
    </message>
    <message id="gui-pick-file">
        <source>Wybierz plik z dysku</source>
        <translation>Choose a file on the disk</translation>
    </message>
    <message id="gui-data-filter">
        <source>Wszystkie pliki |*.*|Pliki tekstowe |*.txt; *.dat</source>
        <translation>All files |*.*|Text files |*.txt; *.dat</translation>
    </message>
    <message id="gui-raster-filter-tail">
        <source>|Rastry DEM|*.tif; *.tiff; *.asc; *.img; *.vrt; *.nc; *.grd; *.dem</source>
        <translation>|DEM rasters|*.tif; *.tiff; *.asc; *.img; *.vrt; *.nc; *.grd; *.dem</translation>
    </message>
    <message id="gui-mesh-filter">
        <source>Pliki triangulacji|*.off; *.ply; *.vtk|OFF mesh |*.off|PLY mesh (ASCII)|*.ply|VTK mesh |*.vtk|Wszystkie pliki |*.*</source>
        <translation>Triangulation files|*.off; *.ply; *.vtk|OFF mesh |*.off|PLY mesh (ASCII)|*.ply|VTK mesh |*.vtk|All files |*.*</translation>
    </message>
    <message id="gui-mesh-file">
        <source>Plik z triangulacją:  </source>
        <translation>Triangulation file:  </translation>
    </message>
    <message id="gui-station-file">
        <source>Plik z punktami pomiarowymi:</source>
        <translation>Station point file:</translation>
    </message>
    <message id="gui-density">
        <source>Gęstość do poprawki [g/ccm]:</source>
        <translation>Density [g/ccm]:</translation>
    </message>
    <message id="gui-close">
        <source>&amp;Zamknij</source>
        <translation>&amp;Close</translation>
    </message>
    <message id="gui-station-hint">
        <source>nr x y z statyw</source>
        <translation>nr x y z tripod</translation>
    </message>
    <message id="gui-result-file">
        <source>Plik wynikowy:</source>
        <translation>Result file:</translation>
    </message>
    <message id="gui-compute">
        <source>Licz</source>
        <translation>Compute</translation>
    </message>
    <message id="gui-radius">
        <source>Promień sczytywania poprawki:</source>
        <translation>Reading radius:</translation>
    </message>
    <message id="gui-disclaimer">
        <source>Wyniki sprawdzaj przed użyciem; program bez gwarancji.</source>
        <translation>Check the results before use; the program comes without warranty.</translation>
    </message>
    <message id="gui-authors">
        <source>Autorzy: zespół Kestrum</source>
        <translation>Authors: the Kestrum team</translation>
    </message>
    <message id="gui-terrain-file">
        <source>Plik z punktami wysokościowymi:</source>
        <translation>Elevation point file:</translation>
    </message>
    <message id="gui-triangulation">
        <source>Triangulacja</source>
        <translation>Triangulation</translation>
    </message>
    <message id="gui-show-triangles">
        <source>Pokaż Trojkaty</source>
        <translation>Show triangles</translation>
    </message>
    <message id="gui-about">
        <source>Program do obliczania poprawki topograficznej metodą triangulacji</source>
        <translation>A program computing the terrain correction by triangulation</translation>
    </message>
    <message id="gui-add-to-geodesy">
        <source>Dodaj do geodezji</source>
        <translation>Add to geodesy</translation>
    </message>
    <message id="gui-skip-flattening">
        <source>Pomiń wypłaszczenia:</source>
        <translation>Skip flattening:</translation>
    </message>
    <message id="gui-map-action">
        <source>Mapa poprawek…</source>
        <translation>Correction map…</translation>
    </message>
    <message id="gui-outer-zone-action">
        <source>Strefa zewnętrzna…</source>
        <translation>Outer zone…</translation>
    </message>
    <message id="gui-outer-zone-to">
        <source>Strefa zewnętrzna do %1 km</source>
        <translation>Outer zone to %1 km</translation>
    </message>
    <message id="gui-triangles-title">
        <source>Rysowanie trójkątów</source>
        <translation>Triangle drawing</translation>
    </message>
    <message id="gui-map-hint">
        <source>Wskaż stację kursorem, aby zobaczyć jej poprawkę i promień sczytywania.</source>
        <translation>Point at a station to see its correction and reading radius.</translation>
    </message>
    <message id="gui-map-title">
        <source>Mapa poprawek</source>
        <translation>Correction map</translation>
    </message>
    <message id="gui-outer-raster-filter">
        <source>Rastry DEM|*.tif; *.tiff; *.asc; *.img; *.vrt; *.nc; *.grd; *.dem|Wszystkie pliki |*.*</source>
        <translation>DEM rasters|*.tif; *.tiff; *.asc; *.img; *.vrt; *.nc; *.grd; *.dem|All files |*.*</translation>
    </message>
    <message id="gui-outer-zone-title">
        <source>Strefa zewnętrzna</source>
        <translation>Outer zone</translation>
    </message>
    <message id="gui-outer-zone-on">
        <source>Licz strefę zewnętrzną z regionalnego modelu terenu</source>
        <translation>Compute the outer zone from a regional terrain model</translation>
    </message>
    <message id="gui-curvature">
        <source>Uwzględnij krzywiznę Ziemi</source>
        <translation>Allow for the Earth&apos;s curvature</translation>
    </message>
    <message id="gui-regional-dem">
        <source>Regionalny model terenu:</source>
        <translation>Regional terrain model:</translation>
    </message>
    <message id="gui-outer-radius">
        <source>Promień strefy zewnętrznej [km]:</source>
        <translation>Radius of the outer zone [km]:</translation>
    </message>
    <message id="gui-tolerance">
        <source>Dokładność strefy zewnętrznej [mGal]:</source>
        <translation>Accuracy of the outer zone [mGal]:</translation>
    </message>
    <message id="gui-no-regional-dem">
        <source>Nie wybrano regionalnego modelu terenu</source>
        <translation>No regional terrain model was chosen</translation>
    </message>
    <message id="gui-outer-radius-error">
        <source>Promień strefy zewnętrznej musi być liczbą kilometrów większą od zera</source>
        <translation>The radius of the outer zone must be a number of kilometres more than zero</translation>
    </message>
    <message id="gui-tolerance-error">
        <source>Dokładność musi być liczbą miligali nie mniejszą od zera</source>
        <translation>The accuracy must be a number of milligals not less than zero</translation>
    </message>
    <message id="gui-open">
        <source>Otwórz</source>
        <translation>Open</translation>
    </message>
    <message id="gui-version">
        <source>Wersja %1</source>
        <translation>Version %1</translation>
    </message>
    <message id="gui-help">
        <source>Użycie: kestrum [--help] [--version]

Okno programu do obliczania poprawki topograficznej metodą triangulacji.
Pliki i liczby wybiera się w oknie; obliczenia bez okna: kestrum-cli --help.

  -h, --help     pokaż tę pomoc
  --version      pokaż wersję
</source>
        <translation>Usage: kestrum [--help] [--version]

The window of a program computing the terrain correction by triangulation.
Files and numbers are chosen in the window; runs without a window: kestrum-cli --help.

  -h, --help     show this help
  --version      show the version
</translation>
    </message>
    <message id="gui-map-station">
        <source>Stacja %1: </source>
        <translation>Station %1: </translation>
    </message>
    <message id="gui-map-no-correction">
        <source>bez poprawki</source>
        <translation>no correction</translation>
    </message>
    <message id="gui-map-outlier">
        <source> (odstająca)</source>
        <translation> (outlier)</translation>
    </message>
    <message id="gui-map-without-triangles">
        <source> (brak trójkątów w promieniu %1 m, nic nie zsumowano)</source>
        <translation> (no triangles within %1 m, nothing summed)</translation>
    </message>
    <message id="gui-map-height-off">
        <source> (wysokość o %1%2 m inna niż terenu)</source>
        <translation> (height %1%2 m off the terrain&apos;s)</translation>
    </message>
    <message id="gui-map-height-beyond">
        <source> (wysokość różna od terenu o więcej niż %1 m)</source>
        <translation> (height off the terrain&apos;s by more than %1 m)</translation>
    </message>
    <message id="gui-map-status">
        <source>%1  ·  x %2  y %3  z %4 m  ·  promień sczytywania %5 m</source>
        <translation>%1  ·  x %2  y %3  z %4 m  ·  reading radius %5 m</translation>
    </message>
    <message id="map-title">
        <source>Mapa poprawek topograficznych</source>
        <translation>Terrain correction map</translation>
    </message>
    <message id="map-radius">
        <source>promień sczytywania %1 m</source>
        <translation>reading radius %1 m</translation>
    </message>
    <message id="map-range">
        <source>poprawki %1 – %2 mGal</source>
        <translation>corrections %1 – %2 mGal</translation>
    </message>
    <message id="map-correction">
        <source>Poprawka [mGal]</source>
        <translation>Correction [mGal]</translation>
    </message>
    <message id="map-outliers">
        <source>odstające poprawki: %1</source>
        <translation>outlying corrections: %1</translation>
    </message>
    <message id="map-outliers-note">
        <source>(poza 3 × IQR od kwartyli)</source>
        <translation>(beyond 3 × IQR from the quartiles)</translation>
    </message>
    <message id="map-without-triangles">
        <source>brak trójkątów w promieniu: %1</source>
        <translation>no triangles within the radius: %1</translation>
    </message>
    <message id="map-without-triangles-note">
        <source>(poprawka 0, nic nie zsumowano)</source>
        <translation>(correction 0, nothing summed)</translation>
    </message>
    <message id="map-height">
        <source>wysokość różna od terenu o więcej niż %1 m: %2</source>
        <translation>height off the terrain&apos;s by more than %1 m: %2</translation>
    </message>
    <message id="map-height-note">
        <source>(trójkąt w górę: stacja wyżej, w dół: niżej)</source>
        <translation>(triangle up: station higher, down: lower)</translation>
    </message>
    <message id="map-no-correction">
        <source>bez poprawki</source>
        <translation>no correction</translation>
    </message>
    <message id="map-contours">
        <source>warstwice co %1 m</source>
        <translation>contours every %1 m</translation>
    </message>
    <message id="map-terrain-height">
        <source>Wysokość terenu [m]</source>
        <translation>Terrain height [m]</translation>
    </message>
    <message id="map-scale">
        <source>Skala</source>
        <translation>Scale</translation>
    </message>
    <message id="map-stations" numerus="yes">
        <source>%n stacji</source>
        <translation>
            <numerusform>%n station</numerusform>
            <numerusform>%n stations</numerusform>
        </translation>
    </message>
    <message id="gui-regional-dem-tip">
        <source>Regionalny model terenu: </source>
        <translation>Regional elevation model: </translation>
    </message>
    <message id="gui-csv-table-tip">
        <source>Tabela CSV: </source>
        <translation>CSV table: </translation>
    </message>
    <message id="gui-tables-first">
        <source>Tabele: </source>
        <translation>Tables: </translation>
    </message>
    <message id="gui-tables-after">
        <source>tabele: </source>
        <translation>tables: </translation>
    </message>
    <message id="gui-zone-shares">
        <source>strefa wewnętrzna %1%, zewnętrzna %2%, pokrycie %3%</source>
        <translation>inner zone %1%, outer %2%, coverage %3%</translation>
    </message>
    <message id="gui-table-is-input">
        <source>Tabela wynikowa jest plikiem wejściowym lub wynikowym:</source>
        <translation>A result table is an input or the result file:</translation>
    </message>
    <message id="run-crs-error">
        <source>Błąd w układzie współrzędnych</source>
        <translation>Error in the coordinate system</translation>
    </message>
    <message id="cli-help-crs">
        <source>  --crs KOD           układ współrzędnych danych tekstowych (EPSG:2180, plik WKT, ...):
                      trafia do GeoPackage, musi zgadzać się z układem rastrów, a z
                      kolumną g daje szerokości geograficzne do zupełnej anomalii Bouguera
</source>
        <translation>  --crs CODE          coordinate system of the text inputs (EPSG:2180, a WKT file, ...):
                      goes into the GeoPackage, must match the rasters' own, and with a
                      g column gives the latitudes for the complete Bouguer anomaly
</translation>
    </message>
    <message id="gui-crs-action">
        <source>Układ współrzędnych…</source>
        <translation>Coordinate system…</translation>
    </message>
    <message id="gui-map-no-anomaly">
        <source>bez anomalii</source>
        <translation>no anomaly</translation>
    </message>
    <message id="gui-map-anomaly-value">
        <source>anomalia Bouguera </source>
        <translation>Bouguer anomaly </translation>
    </message>
    <message id="map-title-anomaly">
        <source>Mapa zupełnej anomalii Bouguera</source>
        <translation>Complete Bouguer anomaly map</translation>
    </message>
    <message id="map-range-anomaly">
        <source>anomalia Bouguera %1 – %2 mGal</source>
        <translation>Bouguer anomaly %1 – %2 mGal</translation>
    </message>
    <message id="map-anomaly">
        <source>Zupełna anomalia Bouguera [mGal]</source>
        <translation>Complete Bouguer anomaly [mGal]</translation>
    </message>
    <message id="gui-map-window-anomaly">
        <source>Mapa zupełnej anomalii Bouguera</source>
        <translation>Complete Bouguer anomaly map</translation>
    </message>
    <message id="gui-map-show-anomaly">
        <source>Pokaż zupełną anomalię Bouguera</source>
        <translation>Show the complete Bouguer anomaly</translation>
    </message>
    <message id="gui-crs-title">
        <source>Układ współrzędnych</source>
        <translation>Coordinate system</translation>
    </message>
    <message id="gui-crs-label">
        <source>Układ współrzędnych danych tekstowych (np. EPSG:2180 albo plik WKT);
pusty: bez układu</source>
        <translation>Coordinate system of the text inputs (e.g. EPSG:2180 or a WKT file);
empty: none</translation>
    </message>
    <message id="cli-section-water">
        <source>Woda i gęstości:</source>
        <translation>Water and densities:</translation>
    </message>
    <message id="cli-help-water">
        <source>  --water PLIK        zbiorniki wodne: wielokąty w pliku wektorowym czytanym przez OGR
                      (GeoPackage, Shapefile, GeoJSON, ...) z wysokością lustra wody
                      w polu liczbowym albo raster wysokości lustra wody (nodata: sucho)
</source>
        <translation>  --water FILE        water bodies: polygons in a vector file OGR reads (GeoPackage,
                      Shapefile, GeoJSON, ...) with the height of their surface in a
                      numeric field, or a raster of water-surface heights (nodata: dry)
</translation>
    </message>
    <message id="cli-help-water-level-field">
        <source>  --water-level-field NAZWA  pole wielokątów z wysokością lustra wody (domyślnie level)
</source>
        <translation>  --water-level-field NAME  the polygons' field with the surface height (default level)
</translation>
    </message>
    <message id="cli-sea-level-error">
        <source>--sea-level wymaga wysokości w metrach</source>
        <translation>--sea-level needs a height in metres</translation>
    </message>
    <message id="cli-help-sea-level">
        <source>  --sea-level H       morze wszędzie tam, gdzie teren leży poniżej H poza zbiornikami
</source>
        <translation>  --sea-level H       the sea wherever the terrain lies below H outside the water bodies
</translation>
    </message>
    <message id="cli-water-density-error">
        <source>--water-density wymaga gęstości w g/cm3 &gt; 0</source>
        <translation>--water-density needs a density in g/cm3 &gt; 0</translation>
    </message>
    <message id="cli-help-water-density">
        <source>  --water-density RHO gęstość wody w g/cm3 (domyślnie 1.0; 1.03 dla wody morskiej)
</source>
        <translation>  --water-density RHO the water's density in g/cm3 (default 1.0; 1.03 for sea water)
</translation>
    </message>
    <message id="cli-help-density-raster">
        <source>  --density-raster PLIK  gęstość skał w g/cm3 w komórkach rastra czytanego przez GDAL;
                      każdy trójkąt, także regionalny, bierze komórkę pod swoim
                      środkiem, nodata: --density
</source>
        <translation>  --density-raster FILE  rock density in g/cm3 per cell of a raster GDAL reads; each
                      triangle, regional ones too, takes the cell at its centroid,
                      nodata --density
</translation>
    </message>
    <message id="run-water-layer-error">
        <source>Błąd w warstwie wód</source>
        <translation>Error in the water layer</translation>
    </message>
    <message id="run-density-map-error">
        <source>Błąd w mapie gęstości</source>
        <translation>Error in the density map</translation>
    </message>
    <message id="gui-water-action">
        <source>Woda i gęstości…</source>
        <translation>Water and densities…</translation>
    </message>
    <message id="cli-progress-line">
        <source>postęp: %1 z %2 stacji (%3%), upłynęło %4</source>
        <translation>progress: %1 of %2 stations (%3%), elapsed %4</translation>
    </message>
    <message id="cli-progress-left">
        <source>, pozostało ok. %1</source>
        <translation>, about %1 left</translation>
    </message>
    <message id="cli-progress-summary">
        <source>koniec: %1 z %2 stacji w %3, ostrzeżeń: %4</source>
        <translation>done: %1 of %2 stations in %3, warnings: %4</translation>
    </message>
    <message id="cli-bar-left">
        <source>  (pozostało ok. %1)</source>
        <translation>  (about %1 left)</translation>
    </message>
    <message id="map-partly-on-terrain">
        <source>teren pokrywa mniej niż 99 % dysku: %1</source>
        <translation>terrain covers less than 99 % of the disc: %1</translation>
    </message>
    <message id="map-partly-on-terrain-note">
        <source>(poprawka pomija brakującą część terenu)</source>
        <translation>(the correction misses the uncovered terrain)</translation>
    </message>
    <message id="gui-water-filter">
        <source>Warstwy wód|*.gpkg; *.shp; *.geojson; *.json; *.kml; *.tif; *.tiff; *.asc|Wszystkie pliki |*.*</source>
        <translation>Water layers|*.gpkg; *.shp; *.geojson; *.json; *.kml; *.tif; *.tiff; *.asc|All files |*.*</translation>
    </message>
    <message id="gui-density-raster-filter">
        <source>Rastry|*.tif; *.tiff; *.asc; *.img; *.vrt; *.nc; *.grd|Wszystkie pliki |*.*</source>
        <translation>Rasters|*.tif; *.tiff; *.asc; *.img; *.vrt; *.nc; *.grd|All files |*.*</translation>
    </message>
    <message id="gui-water-sum-water">
        <source>wody</source>
        <translation>water bodies</translation>
    </message>
    <message id="gui-water-sum-sea">
        <source>morze do %1 m</source>
        <translation>sea up to %1 m</translation>
    </message>
    <message id="gui-water-sum-density-map">
        <source>mapa gęstości</source>
        <translation>density map</translation>
    </message>
    <message id="gui-water-sum">
        <source>Woda i gęstości: </source>
        <translation>Water and densities: </translation>
    </message>
    <message id="gui-water-title">
        <source>Woda i gęstości</source>
        <translation>Water and densities</translation>
    </message>
    <message id="gui-water-sea">
        <source>Morze tam, gdzie teren leży niżej niż</source>
        <translation>Sea where the terrain lies lower than</translation>
    </message>
    <message id="gui-water-layer">
        <source>Wody (wielokąty albo raster lustra wody):</source>
        <translation>Water (polygons or a raster of the water surface):</translation>
    </message>
    <message id="gui-water-level-field">
        <source>Pole z wysokością lustra wody:</source>
        <translation>Field holding the water surface height:</translation>
    </message>
    <message id="gui-water-density">
        <source>Gęstość wody [g/cm³]:</source>
        <translation>Water density [g/cm³]:</translation>
    </message>
    <message id="gui-density-raster">
        <source>Mapa gęstości skał (raster) [g/cm³]:</source>
        <translation>Rock density map (raster) [g/cm³]:</translation>
    </message>
    <message id="gui-water-sea-level-error">
        <source>Poziom morza musi być liczbą metrów</source>
        <translation>The sea level must be a number of metres</translation>
    </message>
    <message id="gui-water-density-error">
        <source>Gęstość wody musi być liczbą większą od zera</source>
        <translation>The water density must be a number greater than zero</translation>
    </message>
    <message id="gui-csv-filter">
        <source>Tabele CSV|*.csv|Wszystkie pliki |*.*</source>
        <translation>CSV tables|*.csv|All files |*.*</translation>
    </message>
    <message id="gui-gpkg-filter">
        <source>GeoPackage|*.gpkg|Wszystkie pliki |*.*</source>
        <translation>GeoPackage|*.gpkg|All files |*.*</translation>
    </message>
    <message id="gui-tables-title">
        <source>Tabele wynikowe</source>
        <translation>Result tables</translation>
    </message>
    <message id="gui-tables-action">
        <source>Tabele wynikowe…</source>
        <translation>Result tables…</translation>
    </message>
    <message id="gui-tables-csv">
        <source>Tabela CSV:</source>
        <translation>CSV table:</translation>
    </message>
    <message id="gui-tables-note">
        <source>Stacje z poprawką i jej częściami, zapisywane obok pliku wynikowego
(w jego folderze, chyba że podano pełną ścieżkę) przy każdym obliczeniu.</source>
        <translation>The stations with the correction and its parts, written beside the result file
(in its folder unless a full path is given) on every run.</translation>
    </message>
    <message id="gui-tables-no-name">
        <source>Nie podano nazwy tabeli</source>
        <translation>No table name was given</translation>
    </message>
    <message id="gui-tables-gpkg-extension">
        <source>Nazwa pliku GeoPackage musi kończyć się na .gpkg</source>
        <translation>The GeoPackage file name must end in .gpkg</translation>
    </message>
    <message id="gui-tables-same-file">
        <source>Tabela CSV i GeoPackage muszą być różnymi plikami</source>
        <translation>The CSV table and the GeoPackage must be different files</translation>
    </message>
    <message id="gui-warn-terrain-incomplete">
        <source>teren niepełny: %1 z %2</source>
        <translation>terrain incomplete: %1 of %2</translation>
    </message>
    <message id="gui-warn-outer-incomplete">
        <source>strefa zewnętrzna niepełna: %1 z %2</source>
        <translation>outer zone incomplete: %1 of %2</translation>
    </message>
    <message id="gui-warn-height-off">
        <source>wysokość inna niż terenu: %1 z %2</source>
        <translation>height differs from the terrain: %1 of %2</translation>
    </message>
    <message id="gui-warn-regional-far">
        <source>model regionalny daleko od stacji: %1 z %2</source>
        <translation>regional model far from the stations: %1 of %2</translation>
    </message>
    <message id="gui-warn-regional-off">
        <source>model regionalny odbiega od stacji</source>
        <translation>regional model departs from the stations</translation>
    </message>
    <message id="gui-warn-without-triangles" numerus="yes">
        <source>%n stacji z %1 bez trójkątów w promieniu</source>
        <translation>
            <numerusform>%n station of %1 without triangles within the radius</numerusform>
            <numerusform>%n stations of %1 without triangles within the radius</numerusform>
        </translation>
    </message>
    <message id="run-warning">
        <source>Uwaga: </source>
        <translation>Warning: </translation>
    </message>
    <message id="run-warn-no-triangles" numerus="yes">
        <source>%n stacji z %1 bez trójkąta w promieniu sczytywania (poprawka 0): %2</source>
        <translation>
            <numerusform>%n station of %1 without a triangle within the reading radius (correction 0): %2</numerusform>
            <numerusform>%n stations of %1 without a triangle within the reading radius (correction 0): %2</numerusform>
        </translation>
    </message>
    <message id="run-warn-no-triangles-outer" numerus="yes">
        <source>%n stacji z %1 bez trójkąta w promieniu sczytywania (poprawka tylko ze strefy zewnętrznej): %2</source>
        <translation>
            <numerusform>%n station of %1 without a triangle within the reading radius (correction from the outer zone only): %2</numerusform>
            <numerusform>%n stations of %1 without a triangle within the reading radius (correction from the outer zone only): %2</numerusform>
        </translation>
    </message>
    <message id="run-warn-height-off" numerus="yes">
        <source>%n stacji z %1 ma wysokość różną od wysokości terenu o więcej niż %2 m: %3</source>
        <translation>
            <numerusform>%n station of %1 is higher or lower than the terrain by more than %2 m: %3</numerusform>
            <numerusform>%n stations of %1 are higher or lower than the terrain by more than %2 m: %3</numerusform>
        </translation>
    </message>
    <message id="run-warn-terrain-partly">
        <source>teren pokrywa mniej niż 99% koła sczytywania %1 z %2 stacji (pokryta część): %3</source>
        <translation>the terrain covers less than 99% of the reading circle of %1 of %2 stations (share covered): %3</translation>
    </message>
    <message id="run-warn-terrain-rest-outer">
        <source>; resztę koła wziął regionalny model terenu</source>
        <translation>; the regional terrain model took the rest of the circle</translation>
    </message>
    <message id="run-warn-terrain-rest-lost">
        <source>; reszty koła nie policzono</source>
        <translation>; the rest of the circle was not computed</translation>
    </message>
    <message id="run-warn-also">
        <source>; </source>
        <translation>; </translation>
    </message>
    <message id="run-warn-terrain-unknown">
        <source>nie wiadomo, jaką część koła sczytywania pokrywa teren %1 z %2 stacji (terenu nie dało się zindeksować): %3</source>
        <translation>it is not known how much of the reading circle the terrain covers for %1 of %2 stations (the terrain could not be indexed): %3</translation>
    </message>
    <message id="run-warn-unknown-gaps-outer">
        <source>; strefa zewnętrzna zaczyna się u nich od promienia sczytywania, luk terenu w kole nie policzono</source>
        <translation>; their outer zone starts at the reading radius, gaps of the terrain within the circle were not computed</translation>
    </message>
    <message id="run-warn-unknown-gaps">
        <source>; luk terenu w kole nie policzono</source>
        <translation>; gaps of the terrain within the circle were not computed</translation>
    </message>
    <message id="run-warn-outer-partly">
        <source>regionalny model terenu nie pokrywa całej strefy zewnętrznej %1 z %2 stacji (pokryta część): %3</source>
        <translation>the regional terrain model does not cover the whole outer zone of %1 of %2 stations (share covered): %3</translation>
    </message>
    <message id="run-warn-regional-median">
        <source>regionalny model terenu odbiega od wysokości stacji: mediana |dz| %1 m (oczekiwana do %2 m)</source>
        <translation>the regional terrain model departs from the stations' heights: median |dz| %1 m (expected up to %2 m)</translation>
    </message>
    <message id="run-warn-regional-far" numerus="yes">
        <source>; %n stacji z %1 daleko od niego: %2</source>
        <translation>
            <numerusform>; %n station of %1 far from it: %2</numerusform>
            <numerusform>; %n stations of %1 far from it: %2</numerusform>
        </translation>
    </message>
    <message id="run-warn-and-others">
        <source> i %1 innych</source>
        <translation> and %1 more</translation>
    </message>
    <message id="cli-stats-reading">
        <source>wczytywanie  %1 s</source>
        <translation>reading      %1 s</translation>
    </message>
    <message id="cli-stats-densifying">
        <source>zagęszczanie %1 s</source>
        <translation>densifying   %1 s</translation>
    </message>
    <message id="cli-stats-triangulating">
        <source>triangulacja %1 s  (punktów: %2, trójkątów: %3)</source>
        <translation>triangulating%1 s  (%2 points, %3 triangles)</translation>
    </message>
    <message id="cli-stats-correction">
        <source>poprawka     %1 s  (stacji: %2, graniastosłupów: %3, wątków: %4)</source>
        <translation>correction   %1 s  (%2 stations, %3 prisms, %4 threads)</translation>
    </message>
    <message id="cli-stats-memory">
        <source>pamięć (max) %1 MB</source>
        <translation>peak memory  %1 MB</translation>
    </message>
    <message id="cli-stats-pyramid-loaded">
        <source>NMT regionu  %1 s  (piramida wczytana z pliku podręcznego)</source>
        <translation>regional DEM %1 s  (pyramid read from its cache file)</translation>
    </message>
    <message id="cli-stats-pyramid-built">
        <source>NMT regionu  %1 s  (piramida zbudowana z rastra)</source>
        <translation>regional DEM %1 s  (pyramid built from the raster)</translation>
    </message>
    <message id="cli-stats-pyramid-kept">
        <source>NMT regionu  %1 s  (piramida zachowana z poprzedniego obliczenia)</source>
        <translation>regional DEM %1 s  (pyramid kept from the run before)</translation>
    </message>
    <message id="cli-stats-outer">
        <source>strefa zewn. %1 s  (suma po wątkach; elementów na stację: średnio %2, najwięcej %3)</source>
        <translation>outer zone   %1 s  (summed over threads; elements per station: mean %2, largest %3)</translation>
    </message>
    <message id="cli-stats-tiles">
        <source>kafle        %1    wczytane z rastra, %2 znalezione w pamięci podręcznej</source>
        <translation>tiles        %1    read from the raster, %2 found in the cache</translation>
    </message>
    <message id="mpi-stats-ranks">
        <source>procesy      %1    (policzone stacje:%2)</source>
        <translation>ranks        %1    (stations computed:%2)</translation>
    </message>
    <message id="read-at-line">
        <source>wiersz %1: "%2": </source>
        <translation>line %1: "%2": </translation>
    </message>
    <message id="run-detail-crs-not-given">
        <source>układ współrzędnych terenu (%1) nie jest układem podanym dla danych (%2)</source>
        <translation>the terrain's coordinate system (%1) is not the one given for the data (%2)</translation>
    </message>
    <message id="run-detail-too-few-points">
        <source>za mało punktów terenu do triangulacji: %1 (potrzeba co najmniej 3)</source>
        <translation>too few terrain points to triangulate: %1 (at least 3 are needed)</translation>
    </message>
    <message id="run-detail-crs-regional">
        <source>układ współrzędnych regionalnego modelu terenu (%1) nie jest układem terenu (%2)</source>
        <translation>the regional terrain model's coordinate system (%1) is not the terrain's (%2)</translation>
    </message>
    <message id="run-detail-crs-water">
        <source>układ współrzędnych warstwy wód (%1) nie jest układem terenu (%2)</source>
        <translation>the water layer's coordinate system (%1) is not the terrain's (%2)</translation>
    </message>
    <message id="run-detail-crs-density">
        <source>układ współrzędnych mapy gęstości (%1) nie jest układem terenu (%2)</source>
        <translation>the density map's coordinate system (%1) is not the terrain's (%2)</translation>
    </message>
    <message id="run-detail-no-resume-data">
        <source>brak danych do wznowienia obok pliku wynikowego (%1)</source>
        <translation>no resume data beside the result file (%1)</translation>
    </message>
    <message id="run-detail-other-inputs">
        <source>plik wynikowy należy do innych danych wejściowych lub ustawień</source>
        <translation>the result file belongs to other inputs or settings</translation>
    </message>
    <message id="run-detail-was-is">
        <source> (było: %1; jest: %2)</source>
        <translation> (was: %1; is: %2)</translation>
    </message>
    <message id="read-short-line">
        <source>wiersz zawiera %1 z %2 wartości</source>
        <translation>the line holds %1 of %2 values</translation>
    </message>
    <message id="read-not-a-number">
        <source>to nie jest poprawna liczba</source>
        <translation>this is not a valid number</translation>
    </message>
    <message id="read-not-a-station-number">
        <source>to nie jest poprawny numer punktu pomiarowego</source>
        <translation>this is not a valid station number</translation>
    </message>
    <message id="read-column-twice">
        <source>kolumna %1 występuje w nagłówku dwa razy (%2, %3)</source>
        <translation>the column %1 is in the header twice (%2, %3)</translation>
    </message>
    <message id="read-no-header">
        <source>tabela stacji nie ma w pierwszym wierszu nagłówka z nazwami kolumn (station, x, y, z, st, g)</source>
        <translation>the station table has no header with the column names (station, x, y, z, st, g) in its first line</translation>
    </message>
    <message id="read-no-column">
        <source>w nagłówku tabeli stacji brak kolumny %1</source>
        <translation>the header of the station table lacks the column %1</translation>
    </message>
    <message id="read-no-field">
        <source>wiersz nie ma pola kolumny %1</source>
        <translation>the line has no field for the column %1</translation>
    </message>
    <message id="read-no-name">
        <source>brak nazwy stacji</source>
        <translation>no station name</translation>
    </message>
    <message id="read-name-twice">
        <source>nazwa stacji powtórzona (pierwszy raz w wierszu %1)</source>
        <translation>the station name is repeated (first in line %1)</translation>
    </message>
    <message id="read-folder">
        <source>to folder, nie plik</source>
        <translation>this is a folder, not a file</translation>
    </message>
    <message id="read-failed">
        <source>błąd odczytu</source>
        <translation>read error</translation>
    </message>
    <message id="read-mesh-ends-after-vertex">
        <source>plik kończy się po %1 z %2 wierzchołka</source>
        <translation>the file ends after %1 of %2 vertex</translation>
    </message>
    <message id="read-mesh-ends-after-vertices">
        <source>plik kończy się po %1 z %2 wierzchołków</source>
        <translation>the file ends after %1 of %2 vertices</translation>
    </message>
    <message id="read-mesh-ends-after-face">
        <source>plik kończy się po %1 z %2 ściany</source>
        <translation>the file ends after %1 of %2 face</translation>
    </message>
    <message id="read-mesh-ends-after-faces">
        <source>plik kończy się po %1 z %2 ścian</source>
        <translation>the file ends after %1 of %2 faces</translation>
    </message>
    <message id="read-mesh-off-header">
        <source>pierwszy wiersz musi zaczynać się od OFF</source>
        <translation>the first line must begin with OFF</translation>
    </message>
    <message id="read-mesh-ends-before-counts">
        <source>plik kończy się przed liczbami wierzchołków i ścian</source>
        <translation>the file ends before the numbers of vertices and faces</translation>
    </message>
    <message id="read-mesh-ends-before-faces">
        <source>plik kończy się przed liczbą ścian</source>
        <translation>the file ends before the number of faces</translation>
    </message>
    <message id="read-mesh-ply-header">
        <source>pierwszy wiersz musi zawierać tylko słowo ply</source>
        <translation>the first line must hold the word ply alone</translation>
    </message>
    <message id="read-mesh-vtk-header">
        <source>wiersz tytułu musi zaczynać się od vtk</source>
        <translation>the title line must begin with vtk</translation>
    </message>
    <message id="read-mesh-too-short-vertices">
        <source>plik jest za krótki na liczbę wierzchołków podaną w nagłówku (%1)</source>
        <translation>the file is too short for the number of vertices its header gives (%1)</translation>
    </message>
    <message id="read-mesh-too-short-faces">
        <source>plik jest za krótki na liczbę ścian podaną w nagłówku (%1)</source>
        <translation>the file is too short for the number of faces its header gives (%1)</translation>
    </message>
    <message id="read-mesh-no-vertex">
        <source>w pliku nie ma wierzchołka o numerze %1 (liczba wierzchołków: %2, numeracja od 0)</source>
        <translation>the file has no vertex number %1 (vertices: %2, numbered from 0)</translation>
    </message>
    <message id="read-mesh-unknown-format">
        <source>nie rozpoznano formatu siatki: plik nie ma rozszerzenia .off, .ply ani .vtk, a jego pierwszy wiersz nie jest nagłówkiem OFF, PLY ani VTK</source>
        <translation>the mesh format is not recognised: the file has no extension .off, .ply or .vtk, and its first line is no OFF, PLY or VTK header</translation>
    </message>
    <message id="read-cannot-open">
        <source>nie można otworzyć pliku (nie istnieje albo brak dostępu)</source>
        <translation>the file cannot be opened (it does not exist or access is denied)</translation>
    </message>
    <message id="read-not-a-raster">
        <source>to nie jest plik rastrowy</source>
        <translation>this is not a raster file</translation>
    </message>
    <message id="read-raster-geographic">
        <source>raster jest w układzie geograficznym (współrzędne w stopniach); potrzebny jest układ prostokątny w metrach</source>
        <translation>the raster is in a geographic coordinate system (degrees); a projected system in metres is needed</translation>
    </message>
    <message id="read-raster-geocentric">
        <source>raster jest w układzie geocentrycznym; potrzebny jest układ prostokątny w metrach</source>
        <translation>the raster is in a geocentric coordinate system; a projected system in metres is needed</translation>
    </message>
    <message id="read-raster-not-projected">
        <source>układ współrzędnych rastra nie jest układem prostokątnym na płaszczyźnie</source>
        <translation>the raster's coordinate system is not a projected one on a plane</translation>
    </message>
    <message id="read-raster-length-unit">
        <source>jednostką długości w układzie współrzędnych rastra jest „%1”, a nie metr</source>
        <translation>the length unit of the raster's coordinate system is “%1”, not the metre</translation>
    </message>
    <message id="read-raster-no-georeference">
        <source>raster nie ma georeferencji (brak transformacji współrzędnych)</source>
        <translation>the raster has no georeference (no geotransform)</translation>
    </message>
    <message id="read-raster-degenerate">
        <source>transformacja współrzędnych rastra jest zdegenerowana (wyznacznik równy zero lub nieokreślony)</source>
        <translation>the raster's geotransform is degenerate (its determinant is zero or undefined)</translation>
    </message>
    <message id="read-raster-no-band">
        <source>raster nie ma żadnego kanału</source>
        <translation>the raster has no band</translation>
    </message>
    <message id="read-raster-bands">
        <source>raster ma więcej niż jeden kanał (kanałów: %1); trzeba wybrać numer kanału z wysokościami</source>
        <translation>the raster has more than one band (bands: %1); the number of the band of heights must be chosen</translation>
    </message>
    <message id="read-raster-no-such-band">
        <source>raster nie ma kanału nr %1 (kanałów: %2)</source>
        <translation>the raster has no band %1 (bands: %2)</translation>
    </message>
    <message id="read-raster-complex">
        <source>kanał rastra ma wartości zespolone, a nie wysokości</source>
        <translation>the raster band holds complex values, not heights</translation>
    </message>
    <message id="read-raster-no-cell">
        <source>raster nie ma żadnej komórki</source>
        <translation>the raster has no cell</translation>
    </message>
    <message id="read-raster-height-unit">
        <source>jednostką wysokości w kanale rastra jest „%1”, a nie metr ani stopa</source>
        <translation>the height unit of the raster band is “%1”, neither the metre nor the foot</translation>
    </message>
    <message id="read-raster-cells-failed">
        <source>błąd odczytu danych rastra (wiersze %1–%2, kolumny %3–%4)</source>
        <translation>error reading the raster's data (rows %1–%2, columns %3–%4)</translation>
    </message>
    <message id="read-crs-unknown">
        <source>nieznany układ współrzędnych: %1</source>
        <translation>unknown coordinate system: %1</translation>
    </message>
    <message id="read-crs-unknown-why">
        <source>nieznany układ współrzędnych: %1 (%2)</source>
        <translation>unknown coordinate system: %1 (%2)</translation>
    </message>
    <message id="read-crs-no-wkt">
        <source>układu współrzędnych %1 nie da się zapisać jako WKT</source>
        <translation>the coordinate system %1 cannot be written as WKT</translation>
    </message>
    <message id="read-crs-no-ellipsoid">
        <source>układ współrzędnych %1 nie ma elipsoidy, więc nie daje szerokości geograficznej</source>
        <translation>the coordinate system %1 has no ellipsoid, so it gives no latitude</translation>
    </message>
    <message id="read-crs-no-latitude">
        <source>nie można przeliczyć współrzędnych na szerokość geograficzną w układzie %1</source>
        <translation>the coordinates cannot be converted to latitudes in the system %1</translation>
    </message>
    <message id="read-crs-point-no-latitude">
        <source>punkt (%1, %2) nie przelicza się na szerokość geograficzną w układzie %3</source>
        <translation>the point (%1, %2) does not convert to a latitude in the system %3</translation>
    </message>
    <message id="read-crs-no-latitudes">
        <source>nie można przeliczyć współrzędnych na szerokość geograficzną</source>
        <translation>the coordinates cannot be converted to latitudes</translation>
    </message>
    <message id="read-water-not-a-layer">
        <source>to nie jest ani warstwa wektorowa, ani plik rastrowy</source>
        <translation>this is neither a vector layer nor a raster file</translation>
    </message>
    <message id="read-water-layer-degrees">
        <source>warstwa %1 nie jest w układzie prostokątnym w metrach (współrzędne w stopniach)</source>
        <translation>the layer %1 is not in a projected system in metres (its coordinates are in degrees)</translation>
    </message>
    <message id="read-water-layers-systems">
        <source>warstwy pliku są w różnych układach współrzędnych (warstwa %1)</source>
        <translation>the file's layers are in different coordinate systems (layer %1)</translation>
    </message>
    <message id="read-water-no-level-field">
        <source>warstwa %1 nie ma pola „%2” z wysokością lustra wody</source>
        <translation>the layer %1 has no field “%2” with the water level</translation>
    </message>
    <message id="read-water-level-not-numeric">
        <source>pole „%1” warstwy %2 nie jest liczbowe</source>
        <translation>the field “%1” of the layer %2 is not numeric</translation>
    </message>
    <message id="read-water-not-a-polygon">
        <source>obiekt %1 warstwy %2 nie jest wielokątem</source>
        <translation>the feature %1 of the layer %2 is not a polygon</translation>
    </message>
    <message id="read-water-no-level">
        <source>obiekt %1 warstwy %2 nie ma wysokości lustra wody</source>
        <translation>the feature %1 of the layer %2 has no water level</translation>
    </message>
    <message id="read-water-no-polygon">
        <source>plik nie zawiera żadnego wielokąta</source>
        <translation>the file holds no polygon</translation>
    </message>
    <message id="read-raster-not-open">
        <source>raster nie jest otwarty</source>
        <translation>the raster is not open</translation>
    </message>
    <message id="read-raster-too-many-cells">
        <source>zbyt wiele komórek rastra w zasięgu (%1); to więcej, niż pomieści lista punktów</source>
        <translation>too many raster cells within reach (%1); more than the list of points holds</translation>
    </message>
    <message id="read-raster-bad-reach">
        <source>zasięg musi być skończoną liczbą nieujemną</source>
        <translation>the reach must be a finite number, not negative</translation>
    </message>
    <message id="read-regional-reopen">
        <source>nie można ponownie otworzyć rastra regionalnego %1</source>
        <translation>the regional raster %1 cannot be opened again</translation>
    </message>
    <message id="read-regional-failed">
        <source>błąd odczytu rastra regionalnego %1 (wiersze %2–%3, kolumny %4–%5)</source>
        <translation>error reading the regional raster %1 (rows %2–%3, columns %4–%5)</translation>
    </message>
    <message id="read-raster-rows-failed">
        <source>błąd odczytu danych rastra (wiersze %1–%2)</source>
        <translation>error reading the raster's data (rows %1–%2)</translation>
    </message>
    <message id="read-regional-rotated">
        <source>raster regionalny jest obrócony (transformacja współrzędnych ma wyrazy obrotu); potrzebny jest raster zorientowany na północ</source>
        <translation>the regional raster is rotated (its geotransform has rotation terms); a north-up raster is needed</translation>
    </message>
    <message id="io-result-create">
        <source>nie można utworzyć pliku wynikowego %1: %2</source>
        <translation>cannot create the result file %1: %2</translation>
    </message>
    <message id="io-result-open">
        <source>nie można otworzyć pliku wynikowego %1: %2</source>
        <translation>cannot open the result file %1: %2</translation>
    </message>
    <message id="io-result-cut">
        <source>nie można przyciąć pliku wynikowego %1: %2</source>
        <translation>cannot cut the result file %1: %2</translation>
    </message>
    <message id="io-result-write">
        <source>nie można zapisać pliku wynikowego %1: %2</source>
        <translation>cannot write the result file %1: %2</translation>
    </message>
    <message id="io-result-close">
        <source>nie można zamknąć pliku wynikowego %1: %2</source>
        <translation>cannot close the result file %1: %2</translation>
    </message>
    <message id="io-csv-open">
        <source>nie można otworzyć pliku CSV %1: %2</source>
        <translation>cannot open the CSV file %1: %2</translation>
    </message>
    <message id="io-csv-create">
        <source>nie można utworzyć pliku CSV %1: %2</source>
        <translation>cannot create the CSV file %1: %2</translation>
    </message>
    <message id="io-csv-close">
        <source>nie można zamknąć pliku CSV %1: %2</source>
        <translation>cannot close the CSV file %1: %2</translation>
    </message>
    <message id="io-csv-write">
        <source>nie można zapisać pliku CSV %1: %2</source>
        <translation>cannot write the CSV file %1: %2</translation>
    </message>
    <message id="io-csv-cut">
        <source>nie można przyciąć pliku CSV %1: %2</source>
        <translation>cannot cut the CSV file %1: %2</translation>
    </message>
    <message id="io-csv-other-columns">
        <source>plik CSV %1 ma inne kolumny niż te, które zapisuje to obliczenie</source>
        <translation>the CSV file %1 has other columns than this run writes</translation>
    </message>
    <message id="io-mesh-create">
        <source>nie można utworzyć pliku siatki %1: </source>
        <translation>cannot create the mesh file %1: </translation>
    </message>
    <message id="io-mesh-write">
        <source>nie można zapisać pliku siatki %1: </source>
        <translation>cannot write the mesh file %1: </translation>
    </message>
    <message id="io-not-written">
        <source>nie udało się zapisać danych</source>
        <translation>the data could not be written</translation>
    </message>
    <message id="io-mesh-extension">
        <source>rozszerzeniem musi być .off, .ply albo .vtk</source>
        <translation>the extension must be .off, .ply or .vtk</translation>
    </message>
    <message id="io-mesh-vertex-not-finite">
        <source>wierzchołek %1 nie jest skończony</source>
        <translation>vertex %1 is not finite</translation>
    </message>
    <message id="io-mesh-no-vertex">
        <source>trójkąt %1 wskazuje wierzchołek %2 z %3</source>
        <translation>triangle %1 names vertex %2 of %3</translation>
    </message>
    <message id="io-mesh-too-many">
        <source>więcej rekordów, niż może zawierać plik siatki</source>
        <translation>more records than a mesh file may hold</translation>
    </message>
    <message id="cli-map-not-drawn">
        <source>nie można narysować mapy (brak pamięci?)</source>
        <translation>cannot draw the map (out of memory?)</translation>
    </message>
    <message id="cli-map-not-written">
        <source>nie można zapisać mapy %1: </source>
        <translation>cannot write the map %1: </translation>
    </message>
    <message id="io-resume-data">
        <source>nie można zapisać danych do wznowienia %1</source>
        <translation>cannot write the resume data %1</translation>
    </message>
    <message id="mpi-rank-failed">
        <source>proces %1: %2</source>
        <translation>process %1: %2</translation>
    </message>
    <message id="read-mesh-ends-before-line">
        <source>plik kończy się przed wierszem "%1"</source>
        <translation>the file ends before the line "%1"</translation>
    </message>
    <message id="gpkg-failed">
        <source>nie można zapisać pliku GeoPackage %1: </source>
        <translation>cannot write the GeoPackage %1: </translation>
    </message>
    <message id="gpkg-is-directory">
        <source>to folder, nie plik</source>
        <translation>it is a folder, not a file</translation>
    </message>
    <message id="gpkg-open">
        <source>nie można otworzyć pliku</source>
        <translation>cannot open the file</translation>
    </message>
    <message id="gpkg-no-layer">
        <source>nie ma w nim warstwy %1</source>
        <translation>it has no layer %1</translation>
    </message>
    <message id="gpkg-other-columns">
        <source>ma inne kolumny niż te, które zapisuje ten przebieg</source>
        <translation>it has other columns than this run writes</translation>
    </message>
    <message id="gpkg-crs-wkt">
        <source>układ współrzędnych nie jest poprawnym WKT</source>
        <translation>the coordinate system is not valid WKT</translation>
    </message>
    <message id="gpkg-no-driver">
        <source>GDAL nie ma sterownika GPKG</source>
        <translation>GDAL has no GPKG driver</translation>
    </message>
    <message id="gpkg-create">
        <source>nie można utworzyć pliku</source>
        <translation>cannot create the file</translation>
    </message>
    <message id="gpkg-layer">
        <source>nie można utworzyć warstwy</source>
        <translation>cannot create the layer</translation>
    </message>
    <message id="gpkg-field">
        <source>nie można utworzyć pola %1</source>
        <translation>cannot create the field %1</translation>
    </message>
    <message id="gpkg-drop-rows">
        <source>nie można usunąć wierszy po %1</source>
        <translation>cannot drop the rows after %1</translation>
    </message>
    <message id="gpkg-transaction">
        <source>nie można rozpocząć transakcji</source>
        <translation>cannot start a transaction</translation>
    </message>
    <message id="gpkg-row">
        <source>nie można zapisać stacji w wierszu %1</source>
        <translation>cannot write the station in row %1</translation>
    </message>
    <message id="gpkg-finish">
        <source>nie można dokończyć pliku</source>
        <translation>cannot finish the file</translation>
    </message>
    <message id="gpkg-commit">
        <source>nie można zatwierdzić zapisu stacji</source>
        <translation>cannot commit the stations</translation>
    </message>
</context>
</TS>
