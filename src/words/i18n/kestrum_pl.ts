<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL" sourcelanguage="pl_PL">
<context>
    <name></name>
    <message id="run-not-found">
        <source>Nie znaleziono pliku:</source>
        <translation>Nie znaleziono pliku:</translation>
    </message>
    <message id="run-overwrite">
        <source>Plik wynikowy o tej nazwie istnieje
&#xd;         Czy nadpisać?</source>
        <translation>Plik wynikowy o tej nazwie istnieje
&#xd;         Czy nadpisać?</translation>
    </message>
    <message id="run-density-conversion">
        <source>Błąd konwersji gęstości podanej w oknie na liczbę</source>
        <translation>Błąd konwersji gęstości podanej w oknie na liczbę</translation>
    </message>
    <message id="run-radius-conversion">
        <source>Błąd konwersji promienia podanego w oknie na liczbę</source>
        <translation>Błąd konwersji promienia podanego w oknie na liczbę</translation>
    </message>
    <message id="run-flat-radius-conversion">
        <source>Błąd konwersji promienia do wypłaszczenia podanego w oknie na liczbę</source>
        <translation>Błąd konwersji promienia do wypłaszczenia podanego w oknie na liczbę</translation>
    </message>
    <message id="run-radii-order">
        <source>Promierń pominięcia większy od promienia sczytywania</source>
        <translation>Promierń pominięcia większy od promienia sczytywania</translation>
    </message>
    <message id="run-radius-not-positive">
        <source>Promień sczytywania poprawki musi być większy od zera</source>
        <translation>Promień sczytywania poprawki musi być większy od zera</translation>
    </message>
    <message id="run-flat-radius-negative">
        <source>Promień do wypłaszczenia nie może być ujemny</source>
        <translation>Promień do wypłaszczenia nie może być ujemny</translation>
    </message>
    <message id="run-result-is-input">
        <source>Plik wynikowy jest jednym z plików wejściowych:</source>
        <translation>Plik wynikowy jest jednym z plików wejściowych:</translation>
    </message>
    <message id="run-station-file-error">
        <source>Błąd w pliku pomiarowym</source>
        <translation>Błąd w pliku pomiarowym</translation>
    </message>
    <message id="run-terrain-file-error">
        <source>Błąd w pliku terenowym</source>
        <translation>Błąd w pliku terenowym</translation>
    </message>
    <message id="run-mesh-file-rejected">
        <source>Błąd w pliku z trójkatami</source>
        <translation>Błąd w pliku z trójkatami</translation>
    </message>
    <message id="run-adding-points">
        <source>Dodaję punkty w promieniu%1</source>
        <translation>Dodaję punkty w promieniu%1</translation>
    </message>
    <message id="run-triangulating">
        <source>Liczę triangulację</source>
        <translation>Liczę triangulację</translation>
    </message>
    <message id="run-triangulation-done">
        <source>Triangulacja zakończona</source>
        <translation>Triangulacja zakończona</translation>
    </message>
    <message id="run-computing-correction">
        <source>Liczę poprawkę</source>
        <translation>Liczę poprawkę</translation>
    </message>
    <message id="run-finished">
        <source>Obliczenia zakończone</source>
        <translation>Obliczenia zakończone</translation>
    </message>
    <message id="run-cannot-resume">
        <source>Nie można wznowić obliczeń</source>
        <translation>Nie można wznowić obliczeń</translation>
    </message>
    <message id="run-regional-dem-error">
        <source>Błąd w regionalnym modelu terenu</source>
        <translation>Błąd w regionalnym modelu terenu</translation>
    </message>
    <message id="run-outer-radius-too-small">
        <source>Promień strefy zewnętrznej musi być większy od promienia sczytywania</source>
        <translation>Promień strefy zewnętrznej musi być większy od promienia sczytywania</translation>
    </message>
    <message id="run-computing-with-outer-zone">
        <source>Liczę poprawkę ze strefą zewnętrzną</source>
        <translation>Liczę poprawkę ze strefą zewnętrzną</translation>
    </message>
    <message id="run-failed">
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message id="cli-density-conversion">
        <source>Błąd konwersji gęstości podanej w --density na liczbę</source>
        <translation>Błąd konwersji gęstości podanej w --density na liczbę</translation>
    </message>
    <message id="cli-radius-conversion">
        <source>Błąd konwersji promienia podanego w --radius na liczbę</source>
        <translation>Błąd konwersji promienia podanego w --radius na liczbę</translation>
    </message>
    <message id="cli-flat-radius-conversion">
        <source>Błąd konwersji promienia do wypłaszczenia podanego w --flat-radius na liczbę</source>
        <translation>Błąd konwersji promienia do wypłaszczenia podanego w --flat-radius na liczbę</translation>
    </message>
    <message id="cli-overwrite-refused">
        <source>Plik %1 istnieje (--out); zastąpi go dopiero --overwrite</source>
        <translation>Plik %1 istnieje (--out); zastąpi go dopiero --overwrite</translation>
    </message>
    <message id="cli-section-files">
        <source>Pliki wejściowe i wynikowe:</source>
        <translation>Pliki wejściowe i wynikowe:</translation>
    </message>
    <message id="cli-help-stations">
        <source>  --stations PLIK     plik stacji, jedna stacja w wierszu: nr x y z st; albo tabela z
                      nagłówkiem nazywającym kolumny station, x, y, z, st i opcjonalnie g
                      (zmierzone przyspieszenie, mGal), rozdzielanymi tabulatorami,
                      średnikami, przecinkami lub odstępami; nazwy stacji mogą być tekstem
</source>
        <translation>  --stations PLIK     plik stacji, jedna stacja w wierszu: nr x y z st; albo tabela z
                      nagłówkiem nazywającym kolumny station, x, y, z, st i opcjonalnie g
                      (zmierzone przyspieszenie, mGal), rozdzielanymi tabulatorami,
                      średnikami, przecinkami lub odstępami; nazwy stacji mogą być tekstem
</translation>
    </message>
    <message id="cli-help-terrain">
        <source>  --terrain PLIK      teren: plik punktów, jeden punkt w wierszu: x y z (triangulowany
                      tutaj), albo raster wysokości czytany przez GDAL (GeoTIFF, siatka
                      ASCII, ...), użyty jako siatka środków komórek i czytany tylko
                      wokół stacji
</source>
        <translation>  --terrain PLIK      teren: plik punktów, jeden punkt w wierszu: x y z (triangulowany
                      tutaj), albo raster wysokości czytany przez GDAL (GeoTIFF, siatka
                      ASCII, ...), użyty jako siatka środków komórek i czytany tylko
                      wokół stacji
</translation>
    </message>
    <message id="cli-help-band">
        <source>  --band N            kanał rastra o kilku kanałach (numerowane od 1)
</source>
        <translation>  --band N            kanał rastra o kilku kanałach (numerowane od 1)
</translation>
    </message>
    <message id="cli-help-mesh">
        <source>  --mesh PLIK         gotowy teren z trójkątów: siatka OFF, PLY ASCII albo VTK ASCII
</source>
        <translation>  --mesh PLIK         gotowy teren z trójkątów: siatka OFF, PLY ASCII albo VTK ASCII
</translation>
    </message>
    <message id="cli-help-out">
        <source>  --out PLIK          plik wynikowy; istniejący zastąpi tylko --overwrite
</source>
        <translation>  --out PLIK          plik wynikowy; istniejący zastąpi tylko --overwrite
</translation>
    </message>
    <message id="cli-help-overwrite">
        <source>  --overwrite         zastąp istniejący plik wynikowy
</source>
        <translation>  --overwrite         zastąp istniejący plik wynikowy
</translation>
    </message>
    <message id="cli-help-resume">
        <source>  --resume            dokończ przerwane obliczenia (proces zabity, komputer uruchomiony
                      ponownie) od stacji zapisanych już w pliku wynikowym, po sprawdzeniu,
                      że należą do tych samych danych i ustawień (dane do wznowienia, które
                      każde obliczenie zapisuje obok pliku wynikowego, PLIK.kestrum)
</source>
        <translation>  --resume            dokończ przerwane obliczenia (proces zabity, komputer uruchomiony
                      ponownie) od stacji zapisanych już w pliku wynikowym, po sprawdzeniu,
                      że należą do tych samych danych i ustawień (dane do wznowienia, które
                      każde obliczenie zapisuje obok pliku wynikowego, PLIK.kestrum)
</translation>
    </message>
    <message id="cli-help-save-mesh">
        <source>  --save-mesh PLIK    po obliczeniach zapisz użyty teren i trójkąty jako siatkę w formacie
                      z rozszerzenia: .off, .ply albo .vtk (późniejsze obliczenia z
                      --mesh PLIK dają te same wyniki)
</source>
        <translation>  --save-mesh PLIK    po obliczeniach zapisz użyty teren i trójkąty jako siatkę w formacie
                      z rozszerzenia: .off, .ply albo .vtk (późniejsze obliczenia z
                      --mesh PLIK dają te same wyniki)
</translation>
    </message>
    <message id="cli-help-map">
        <source>  --map PLIK          po obliczeniach narysuj poprawki na tle terenu jako obraz:
                      .png, .jpg albo .jpeg (bez ekranu)
</source>
        <translation>  --map PLIK          po obliczeniach narysuj poprawki na tle terenu jako obraz:
                      .png, .jpg albo .jpeg (bez ekranu)
</translation>
    </message>
    <message id="cli-help-map-size">
        <source>  --map-size SxW      rozmiar mapy w pikselach, każdy bok od 100 do 10000 (domyślnie
                      1600x1200)
</source>
        <translation>  --map-size SxW      rozmiar mapy w pikselach, każdy bok od 100 do 10000 (domyślnie
                      1600x1200)
</translation>
    </message>
    <message id="cli-help-csv">
        <source>  --csv PLIK          zapisz też stacje jako tabelę: wiersz nagłówka, przecinki, pełna
                      dokładność, z kontrolą wysokości i ustawieniami, wiersz zaraz po
                      policzeniu stacji
</source>
        <translation>  --csv PLIK          zapisz też stacje jako tabelę: wiersz nagłówka, przecinki, pełna
                      dokładność, z kontrolą wysokości i ustawieniami, wiersz zaraz po
                      policzeniu stacji
</translation>
    </message>
    <message id="cli-help-gpkg">
        <source>  --gpkg PLIK         ta sama tabela jako warstwa punktów GeoPackage &quot;stacje&quot; dla GIS
                      (istniejący CSV lub GeoPackage zastąpi tylko --overwrite)
</source>
        <translation>  --gpkg PLIK         ta sama tabela jako warstwa punktów GeoPackage &quot;stacje&quot; dla GIS
                      (istniejący CSV lub GeoPackage zastąpi tylko --overwrite)
</translation>
    </message>
    <message id="cli-section-numbers">
        <source>Liczby (zawsze z kropką dziesiętną &quot;.&quot;):</source>
        <translation>Liczby (zawsze z kropką dziesiętną &quot;.&quot;):</translation>
    </message>
    <message id="cli-help-density">
        <source>  --density D         gęstość skał w g/cm3 (domyślnie 2)
</source>
        <translation>  --density D         gęstość skał w g/cm3 (domyślnie 2)
</translation>
    </message>
    <message id="cli-help-radius">
        <source>  --radius R          promień sczytywania w metrach (domyślnie 50)
</source>
        <translation>  --radius R          promień sczytywania w metrach (domyślnie 50)
</translation>
    </message>
    <message id="cli-help-flat-radius">
        <source>  --flat-radius F     promień wypłaszczenia wokół stacji w metrach (domyślnie 0);
                      musi być mniejszy od promienia sczytywania
</source>
        <translation>  --flat-radius F     promień wypłaszczenia wokół stacji w metrach (domyślnie 0);
                      musi być mniejszy od promienia sczytywania
</translation>
    </message>
    <message id="cli-help-height-tolerance">
        <source>  --height-tolerance M  stacje, których wysokość różni się od wysokości terenu o więcej
                      niż M metrów, są wymienione w ostrzeżeniu (domyślnie 1)
</source>
        <translation>  --height-tolerance M  stacje, których wysokość różni się od wysokości terenu o więcej
                      niż M metrów, są wymienione w ostrzeżeniu (domyślnie 1)
</translation>
    </message>
    <message id="cli-section-terrain">
        <source>Punkty terenu i rastry:</source>
        <translation>Punkty terenu i rastry:</translation>
    </message>
    <message id="cli-help-merge">
        <source>  --merge             dodaj stacje do terenu i wypłaszcz wokół nich (domyślnie)
</source>
        <translation>  --merge             dodaj stacje do terenu i wypłaszcz wokół nich (domyślnie)
</translation>
    </message>
    <message id="cli-help-no-merge">
        <source>  --no-merge          użyj terenu tak, jak został wczytany
</source>
        <translation>  --no-merge          użyj terenu tak, jak został wczytany
</translation>
    </message>
    <message id="cli-section-outer">
        <source>Strefa zewnętrzna (regionalny model terenu):</source>
        <translation>Strefa zewnętrzna (regionalny model terenu):</translation>
    </message>
    <message id="cli-help-regional-dem">
        <source>  --regional-dem PLIK raster wysokości czytany przez GDAL (układ prostokątny, metry),
                      zwykle rzadszy od terenu: jego teren do --outer-radius wszędzie
                      tam, gdzie nie sięgają liczone trójkąty terenu, dochodzi do każdej
                      poprawki
</source>
        <translation>  --regional-dem PLIK raster wysokości czytany przez GDAL (układ prostokątny, metry),
                      zwykle rzadszy od terenu: jego teren do --outer-radius wszędzie
                      tam, gdzie nie sięgają liczone trójkąty terenu, dochodzi do każdej
                      poprawki
</translation>
    </message>
    <message id="cli-help-regional-band">
        <source>  --regional-band N   kanał rastra regionalnego o kilku kanałach (numerowane od 1)
</source>
        <translation>  --regional-band N   kanał rastra regionalnego o kilku kanałach (numerowane od 1)
</translation>
    </message>
    <message id="cli-help-outer-radius">
        <source>  --outer-radius R    gdzie kończy się strefa zewnętrzna, w metrach od stacji (domyślnie
                      166735); musi być większy od promienia sczytywania
</source>
        <translation>  --outer-radius R    gdzie kończy się strefa zewnętrzna, w metrach od stacji (domyślnie
                      166735); musi być większy od promienia sczytywania
</translation>
    </message>
    <message id="cli-help-curvature">
        <source>  --curvature         obniż teren o krzywiznę Ziemi, d*d/(2*6371 km) w odległości d
                      od stacji (domyślnie z --regional-dem)
</source>
        <translation>  --curvature         obniż teren o krzywiznę Ziemi, d*d/(2*6371 km) w odległości d
                      od stacji (domyślnie z --regional-dem)
</translation>
    </message>
    <message id="cli-help-no-curvature">
        <source>  --no-curvature      teren płaski (domyślnie bez --regional-dem)
</source>
        <translation>  --no-curvature      teren płaski (domyślnie bez --regional-dem)
</translation>
    </message>
    <message id="cli-help-tolerance">
        <source>  --tolerance T       o ile mGal strefa zewnętrzna stacji może różnić się od sumy
                      wszystkich trójkątów regionalnych (domyślnie 0.001); 0 sumuje każdy
</source>
        <translation>  --tolerance T       o ile mGal strefa zewnętrzna stacji może różnić się od sumy
                      wszystkich trójkątów regionalnych (domyślnie 0.001); 0 sumuje każdy
</translation>
    </message>
    <message id="cli-section-running">
        <source>Obliczenia:</source>
        <translation>Obliczenia:</translation>
    </message>
    <message id="cli-help-threads">
        <source>  --threads N         wątki pętli stacji (domyślnie: wszystkie rdzenie)
</source>
        <translation>  --threads N         wątki pętli stacji (domyślnie: wszystkie rdzenie)
</translation>
    </message>
    <message id="cli-help-stats">
        <source>  --stats             po obliczeniach wypisz na standardowe wyjście błędów czas każdego
                      etapu, liczbę policzonych prostopadłościanów i szczyt pamięci
</source>
        <translation>  --stats             po obliczeniach wypisz na standardowe wyjście błędów czas każdego
                      etapu, liczbę policzonych prostopadłościanów i szczyt pamięci
</translation>
    </message>
    <message id="cli-help-help">
        <source>
  -h, --help          pokaż tę pomoc
</source>
        <translation>
  -h, --help          pokaż tę pomoc
</translation>
    </message>
    <message id="cli-help-version">
        <source>  --version           pokaż wersję
</source>
        <translation>  --version           pokaż wersję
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
        <translation>Kod wyjścia: 0, gdy plik wynikowy jest kompletny, 1, gdy nie udało się odczytać danych
wejściowych lub zapisać wyniku (komunikat na standardowym wyjściu błędów), 2 przy błędzie
wywołania: nieznana opcja, liczba, której nie da się odczytać lub spoza zakresu, opcje,
które się wykluczają, wykryte przed odczytem jakiegokolwiek pliku. Stacje bez żadnego
trójkąta w promieniu sczytywania dostają poprawkę 0 i są wymienione w ostrzeżeniu na
standardowym wyjściu błędów, podobnie jak stacje, których wysokość nie zgadza się z terenem.
</translation>
    </message>
    <message id="cli-usage">
        <source>Użycie: %1

</source>
        <translation>Użycie: %1

</translation>
    </message>
    <message id="cli-try-help">
        <source>Spróbuj &apos;%1 --help&apos;.</source>
        <translation>Spróbuj &apos;%1 --help&apos;.</translation>
    </message>
    <message id="cli-unknown-argument">
        <source>nieznany argument &apos;%1&apos;</source>
        <translation>nieznany argument &apos;%1&apos;</translation>
    </message>
    <message id="cli-needs-value">
        <source>%1 wymaga wartości</source>
        <translation>%1 wymaga wartości</translation>
    </message>
    <message id="cli-band-error">
        <source>--band wymaga liczby całkowitej &gt;= 1</source>
        <translation>--band wymaga liczby całkowitej &gt;= 1</translation>
    </message>
    <message id="cli-regional-band-error">
        <source>--regional-band wymaga liczby całkowitej &gt;= 1</source>
        <translation>--regional-band wymaga liczby całkowitej &gt;= 1</translation>
    </message>
    <message id="cli-threads-error">
        <source>--threads wymaga liczby całkowitej &gt;= 1</source>
        <translation>--threads wymaga liczby całkowitej &gt;= 1</translation>
    </message>
    <message id="cli-map-size-error">
        <source>--map-size wymaga SZEROKOŚĆxWYSOKOŚĆ, każda od 100 do 10000 pikseli</source>
        <translation>--map-size wymaga SZEROKOŚĆxWYSOKOŚĆ, każda od 100 do 10000 pikseli</translation>
    </message>
    <message id="cli-height-tolerance-error">
        <source>--height-tolerance wymaga liczby metrów &gt;= 0</source>
        <translation>--height-tolerance wymaga liczby metrów &gt;= 0</translation>
    </message>
    <message id="cli-outer-radius-error">
        <source>--outer-radius wymaga liczby metrów &gt; 0</source>
        <translation>--outer-radius wymaga liczby metrów &gt; 0</translation>
    </message>
    <message id="cli-tolerance-error">
        <source>--tolerance wymaga liczby mGal &gt;= 0</source>
        <translation>--tolerance wymaga liczby mGal &gt;= 0</translation>
    </message>
    <message id="cli-stations-required">
        <source>--stations jest wymagane</source>
        <translation>--stations jest wymagane</translation>
    </message>
    <message id="cli-out-required">
        <source>--out jest wymagane</source>
        <translation>--out jest wymagane</translation>
    </message>
    <message id="cli-terrain-or-mesh">
        <source>podaj dokładnie jedno z --terrain i --mesh</source>
        <translation>podaj dokładnie jedno z --terrain i --mesh</translation>
    </message>
    <message id="cli-map-size-needs-map">
        <source>--map-size wymaga --map</source>
        <translation>--map-size wymaga --map</translation>
    </message>
    <message id="cli-outer-needs-dem">
        <source>--outer-radius, --regional-band i --tolerance wymagają --regional-dem</source>
        <translation>--outer-radius, --regional-band i --tolerance wymagają --regional-dem</translation>
    </message>
    <message id="cli-save-mesh-extension">
        <source>--save-mesh wymaga nazwy zakończonej na .off, .ply albo .vtk</source>
        <translation>--save-mesh wymaga nazwy zakończonej na .off, .ply albo .vtk</translation>
    </message>
    <message id="cli-map-extension">
        <source>--map wymaga nazwy zakończonej na .png, .jpg albo .jpeg</source>
        <translation>--map wymaga nazwy zakończonej na .png, .jpg albo .jpeg</translation>
    </message>
    <message id="cli-same-file">
        <source>%1 wskazuje ten sam plik co %2</source>
        <translation>%1 wskazuje ten sam plik co %2</translation>
    </message>
    <message id="cli-no-folder">
        <source>Nie można zapisać pliku %1: nie ma folderu %2</source>
        <translation>Nie można zapisać pliku %1: nie ma folderu %2</translation>
    </message>
    <message id="cli-folder-not-writable">
        <source>Nie można zapisać pliku %1: brak prawa zapisu w folderze %2 (%3)</source>
        <translation>Nie można zapisać pliku %1: brak prawa zapisu w folderze %2 (%3)</translation>
    </message>
    <message id="cli-is-folder">
        <source>Nie można zapisać pliku %1: to folder, nie plik</source>
        <translation>Nie można zapisać pliku %1: to folder, nie plik</translation>
    </message>
    <message id="cli-table-exists">
        <source>Plik %1 istnieje (%2); zastąpi go dopiero --overwrite</source>
        <translation>Plik %1 istnieje (%2); zastąpi go dopiero --overwrite</translation>
    </message>
    <message id="cli-without-map">
        <source>ten %1 zbudowano bez Qt: --map jest niedostępne</source>
        <translation>ten %1 zbudowano bez Qt: --map jest niedostępne</translation>
    </message>
    <message id="cli-invocation">
        <source>kestrum-cli --stations PLIK (--terrain PLIK | --mesh PLIK) --out PLIK [opcje]</source>
        <translation>kestrum-cli --stations PLIK (--terrain PLIK | --mesh PLIK) --out PLIK [opcje]</translation>
    </message>
    <message id="cli-about">
        <source>Liczy poprawkę terenową każdej stacji grawimetrycznej i zapisuje plik wynikowy: jeden
wiersz na stację z jej numerem, x, y, wysokością punktu pomiaru (z + st) i poprawką w mGal.
</source>
        <translation>Liczy poprawkę terenową każdej stacji grawimetrycznej i zapisuje plik wynikowy: jeden
wiersz na stację z jej numerem, x, y, wysokością punktu pomiaru (z + st) i poprawką w mGal.
</translation>
    </message>
    <message id="mpi-invocation">
        <source>mpirun -n N kestrum-mpi --stations PLIK (--terrain PLIK | --mesh PLIK) --out PLIK [opcje]</source>
        <translation>mpirun -n N kestrum-mpi --stations PLIK (--terrain PLIK | --mesh PLIK) --out PLIK [opcje]</translation>
    </message>
    <message id="mpi-about">
        <source>Liczy poprawkę terenową każdej stacji grawimetrycznej tak jak kestrum-cli, dzieląc stacje
między procesy zadania MPI. Proces 0 zapisuje plik wynikowy i tabele, bajt w bajt takie jak
z kestrum-cli. --threads liczy wątki każdego procesu (domyślnie: rdzenie przydzielone
procesowi albo rdzenie węzła podzielone między jego procesy).
</source>
        <translation>Liczy poprawkę terenową każdej stacji grawimetrycznej tak jak kestrum-cli, dzieląc stacje
między procesy zadania MPI. Proces 0 zapisuje plik wynikowy i tabele, bajt w bajt takie jak
z kestrum-cli. --threads liczy wątki każdego procesu (domyślnie: rdzenie przydzielone
procesowi albo rdzenie węzła podzielone między jego procesy).
</translation>
    </message>
    <message id="mpi-kept">
        <source>%1: zapisano %2 z %3 stacji; resztę policzy to samo polecenie z --resume</source>
        <translation>%1: zapisano %2 z %3 stacji; resztę policzy to samo polecenie z --resume</translation>
    </message>
    <message id="mpi-rank">
        <source>%1 (proces %2):</source>
        <translation>%1 (proces %2):</translation>
    </message>
    <message id="mpi-interrupted">
        <source>%1: obliczenia przerwane (sygnał zakończenia; mpirun wysyła go, gdy inny proces zginął)</source>
        <translation>%1: obliczenia przerwane (sygnał zakończenia; mpirun wysyła go, gdy inny proces zginął)</translation>
    </message>
    <message id="gui-pick-file">
        <source>Wybierz plik z dysku</source>
        <translation>Wybierz plik z dysku</translation>
    </message>
    <message id="gui-data-filter">
        <source>Wszystkie pliki |*.*|Pliki tekstowe |*.txt; *.dat</source>
        <translation>Wszystkie pliki |*.*|Pliki tekstowe |*.txt; *.dat</translation>
    </message>
    <message id="gui-raster-filter-tail">
        <source>|Rastry DEM|*.tif; *.tiff; *.asc; *.img; *.vrt; *.nc; *.grd; *.dem</source>
        <translation>|Rastry DEM|*.tif; *.tiff; *.asc; *.img; *.vrt; *.nc; *.grd; *.dem</translation>
    </message>
    <message id="gui-mesh-filter">
        <source>Pliki triangulacji|*.off; *.ply; *.vtk|OFF mesh |*.off|PLY mesh (ASCII)|*.ply|VTK mesh |*.vtk|Wszystkie pliki |*.*</source>
        <translation>Pliki triangulacji|*.off; *.ply; *.vtk|OFF mesh |*.off|PLY mesh (ASCII)|*.ply|VTK mesh |*.vtk|Wszystkie pliki |*.*</translation>
    </message>
    <message id="gui-mesh-file">
        <source>Plik z triangulacją:  </source>
        <translation>Plik z triangulacją:  </translation>
    </message>
    <message id="gui-station-file">
        <source>Plik z punktami pomiarowymi:</source>
        <translation>Plik z punktami pomiarowymi:</translation>
    </message>
    <message id="gui-density">
        <source>Gęstość do poprawki [g/ccm]:</source>
        <translation>Gęstość do poprawki [g/ccm]:</translation>
    </message>
    <message id="gui-close">
        <source>&amp;Zamknij</source>
        <translation>&amp;Zamknij</translation>
    </message>
    <message id="gui-station-hint">
        <source>nr x y z statyw</source>
        <translation>nr x y z statyw</translation>
    </message>
    <message id="gui-result-file">
        <source>Plik wynikowy:</source>
        <translation>Plik wynikowy:</translation>
    </message>
    <message id="gui-compute">
        <source>Licz</source>
        <translation>Licz</translation>
    </message>
    <message id="gui-radius">
        <source>Promień sczytywania poprawki:</source>
        <translation>Promień sczytywania poprawki:</translation>
    </message>
    <message id="gui-disclaimer">
        <source>Wyniki sprawdzaj przed użyciem; program bez gwarancji.</source>
        <translation>Wyniki sprawdzaj przed użyciem; program bez gwarancji.</translation>
    </message>
    <message id="gui-authors">
        <source>Autorzy: zespół Kestrum</source>
        <translation>Autorzy: zespół Kestrum</translation>
    </message>
    <message id="gui-terrain-file">
        <source>Plik z punktami wysokościowymi:</source>
        <translation>Plik z punktami wysokościowymi:</translation>
    </message>
    <message id="gui-triangulation">
        <source>Triangulacja</source>
        <translation>Triangulacja</translation>
    </message>
    <message id="gui-show-triangles">
        <source>Pokaż Trojkaty</source>
        <translation>Pokaż Trojkaty</translation>
    </message>
    <message id="gui-about">
        <source>Program do obliczania poprawki topograficznej metodą triangulacji</source>
        <translation>Program do obliczania poprawki topograficznej metodą triangulacji</translation>
    </message>
    <message id="gui-add-to-geodesy">
        <source>Dodaj do geodezji</source>
        <translation>Dodaj do geodezji</translation>
    </message>
    <message id="gui-skip-flattening">
        <source>Pomiń wypłaszczenia:</source>
        <translation>Pomiń wypłaszczenia:</translation>
    </message>
    <message id="gui-map-action">
        <source>Mapa poprawek…</source>
        <translation>Mapa poprawek…</translation>
    </message>
    <message id="gui-outer-zone-action">
        <source>Strefa zewnętrzna…</source>
        <translation>Strefa zewnętrzna…</translation>
    </message>
    <message id="gui-outer-zone-to">
        <source>Strefa zewnętrzna do %1 km</source>
        <translation>Strefa zewnętrzna do %1 km</translation>
    </message>
    <message id="gui-triangles-title">
        <source>Rysowanie trójkątów</source>
        <translation>Rysowanie trójkątów</translation>
    </message>
    <message id="gui-map-hint">
        <source>Wskaż stację kursorem, aby zobaczyć jej poprawkę i promień sczytywania.</source>
        <translation>Wskaż stację kursorem, aby zobaczyć jej poprawkę i promień sczytywania.</translation>
    </message>
    <message id="gui-map-title">
        <source>Mapa poprawek</source>
        <translation>Mapa poprawek</translation>
    </message>
    <message id="gui-outer-raster-filter">
        <source>Rastry DEM|*.tif; *.tiff; *.asc; *.img; *.vrt; *.nc; *.grd; *.dem|Wszystkie pliki |*.*</source>
        <translation>Rastry DEM|*.tif; *.tiff; *.asc; *.img; *.vrt; *.nc; *.grd; *.dem|Wszystkie pliki |*.*</translation>
    </message>
    <message id="gui-outer-zone-title">
        <source>Strefa zewnętrzna</source>
        <translation>Strefa zewnętrzna</translation>
    </message>
    <message id="gui-outer-zone-on">
        <source>Licz strefę zewnętrzną z regionalnego modelu terenu</source>
        <translation>Licz strefę zewnętrzną z regionalnego modelu terenu</translation>
    </message>
    <message id="gui-curvature">
        <source>Uwzględnij krzywiznę Ziemi</source>
        <translation>Uwzględnij krzywiznę Ziemi</translation>
    </message>
    <message id="gui-regional-dem">
        <source>Regionalny model terenu:</source>
        <translation>Regionalny model terenu:</translation>
    </message>
    <message id="gui-outer-radius">
        <source>Promień strefy zewnętrznej [km]:</source>
        <translation>Promień strefy zewnętrznej [km]:</translation>
    </message>
    <message id="gui-tolerance">
        <source>Dokładność strefy zewnętrznej [mGal]:</source>
        <translation>Dokładność strefy zewnętrznej [mGal]:</translation>
    </message>
    <message id="gui-no-regional-dem">
        <source>Nie wybrano regionalnego modelu terenu</source>
        <translation>Nie wybrano regionalnego modelu terenu</translation>
    </message>
    <message id="gui-outer-radius-error">
        <source>Promień strefy zewnętrznej musi być liczbą kilometrów większą od zera</source>
        <translation>Promień strefy zewnętrznej musi być liczbą kilometrów większą od zera</translation>
    </message>
    <message id="gui-tolerance-error">
        <source>Dokładność musi być liczbą miligali nie mniejszą od zera</source>
        <translation>Dokładność musi być liczbą miligali nie mniejszą od zera</translation>
    </message>
    <message id="gui-open">
        <source>Otwórz</source>
        <translation>Otwórz</translation>
    </message>
    <message id="gui-version">
        <source>Wersja %1</source>
        <translation>Wersja %1</translation>
    </message>
    <message id="gui-help">
        <source>Użycie: kestrum [--help] [--version]

Okno programu do obliczania poprawki topograficznej metodą triangulacji.
Pliki i liczby wybiera się w oknie; obliczenia bez okna: kestrum-cli --help.

  -h, --help     pokaż tę pomoc
  --version      pokaż wersję
</source>
        <translation>Użycie: kestrum [--help] [--version]

Okno programu do obliczania poprawki topograficznej metodą triangulacji.
Pliki i liczby wybiera się w oknie; obliczenia bez okna: kestrum-cli --help.

  -h, --help     pokaż tę pomoc
  --version      pokaż wersję
</translation>
    </message>
    <message id="gui-map-station">
        <source>Stacja %1: </source>
        <translation>Stacja %1: </translation>
    </message>
    <message id="gui-map-no-correction">
        <source>bez poprawki</source>
        <translation>bez poprawki</translation>
    </message>
    <message id="gui-map-outlier">
        <source> (odstająca)</source>
        <translation> (odstająca)</translation>
    </message>
    <message id="gui-map-without-triangles">
        <source> (brak trójkątów w promieniu %1 m, nic nie zsumowano)</source>
        <translation> (brak trójkątów w promieniu %1 m, nic nie zsumowano)</translation>
    </message>
    <message id="gui-map-height-off">
        <source> (wysokość o %1%2 m inna niż terenu)</source>
        <translation> (wysokość o %1%2 m inna niż terenu)</translation>
    </message>
    <message id="gui-map-height-beyond">
        <source> (wysokość różna od terenu o więcej niż %1 m)</source>
        <translation> (wysokość różna od terenu o więcej niż %1 m)</translation>
    </message>
    <message id="gui-map-status">
        <source>%1  ·  x %2  y %3  z %4 m  ·  promień sczytywania %5 m</source>
        <translation>%1  ·  x %2  y %3  z %4 m  ·  promień sczytywania %5 m</translation>
    </message>
    <message id="map-title">
        <source>Mapa poprawek topograficznych</source>
        <translation>Mapa poprawek topograficznych</translation>
    </message>
    <message id="map-radius">
        <source>promień sczytywania %1 m</source>
        <translation>promień sczytywania %1 m</translation>
    </message>
    <message id="map-range">
        <source>poprawki %1 – %2 mGal</source>
        <translation>poprawki %1 – %2 mGal</translation>
    </message>
    <message id="map-correction">
        <source>Poprawka [mGal]</source>
        <translation>Poprawka [mGal]</translation>
    </message>
    <message id="map-outliers">
        <source>odstające poprawki: %1</source>
        <translation>odstające poprawki: %1</translation>
    </message>
    <message id="map-outliers-note">
        <source>(poza 3 × IQR od kwartyli)</source>
        <translation>(poza 3 × IQR od kwartyli)</translation>
    </message>
    <message id="map-without-triangles">
        <source>brak trójkątów w promieniu: %1</source>
        <translation>brak trójkątów w promieniu: %1</translation>
    </message>
    <message id="map-without-triangles-note">
        <source>(poprawka 0, nic nie zsumowano)</source>
        <translation>(poprawka 0, nic nie zsumowano)</translation>
    </message>
    <message id="map-height">
        <source>wysokość różna od terenu o więcej niż %1 m: %2</source>
        <translation>wysokość różna od terenu o więcej niż %1 m: %2</translation>
    </message>
    <message id="map-height-note">
        <source>(trójkąt w górę: stacja wyżej, w dół: niżej)</source>
        <translation>(trójkąt w górę: stacja wyżej, w dół: niżej)</translation>
    </message>
    <message id="map-no-correction">
        <source>bez poprawki</source>
        <translation>bez poprawki</translation>
    </message>
    <message id="map-contours">
        <source>warstwice co %1 m</source>
        <translation>warstwice co %1 m</translation>
    </message>
    <message id="map-terrain-height">
        <source>Wysokość terenu [m]</source>
        <translation>Wysokość terenu [m]</translation>
    </message>
    <message id="map-scale">
        <source>Skala</source>
        <translation>Skala</translation>
    </message>
    <message id="map-stations" numerus="yes">
        <source>%n stacji</source>
        <translation>
            <numerusform>%n stacja</numerusform>
            <numerusform>%n stacje</numerusform>
            <numerusform>%n stacji</numerusform>
        </translation>
    </message>
    <message id="gui-regional-dem-tip">
        <source>Regionalny model terenu: </source>
        <translation>Regionalny model terenu: </translation>
    </message>
    <message id="gui-csv-table-tip">
        <source>Tabela CSV: </source>
        <translation>Tabela CSV: </translation>
    </message>
    <message id="gui-tables-first">
        <source>Tabele: </source>
        <translation>Tabele: </translation>
    </message>
    <message id="gui-tables-after">
        <source>tabele: </source>
        <translation>tabele: </translation>
    </message>
    <message id="gui-zone-shares">
        <source>strefa wewnętrzna %1%, zewnętrzna %2%, pokrycie %3%</source>
        <translation>strefa wewnętrzna %1%, zewnętrzna %2%, pokrycie %3%</translation>
    </message>
    <message id="gui-table-is-input">
        <source>Tabela wynikowa jest plikiem wejściowym lub wynikowym:</source>
        <translation>Tabela wynikowa jest plikiem wejściowym lub wynikowym:</translation>
    </message>
    <message id="run-crs-error">
        <source>Błąd w układzie współrzędnych</source>
        <translation>Błąd w układzie współrzędnych</translation>
    </message>
    <message id="cli-help-crs">
        <source>  --crs KOD           układ współrzędnych danych tekstowych (EPSG:2180, plik WKT, ...):
                      trafia do GeoPackage, musi zgadzać się z układem rastrów, a z
                      kolumną g daje szerokości geograficzne do zupełnej anomalii Bouguera
</source>
        <translation>  --crs KOD           układ współrzędnych danych tekstowych (EPSG:2180, plik WKT, ...):
                      trafia do GeoPackage, musi zgadzać się z układem rastrów, a z
                      kolumną g daje szerokości geograficzne do zupełnej anomalii Bouguera
</translation>
    </message>
    <message id="gui-crs-action">
        <source>Układ współrzędnych…</source>
        <translation>Układ współrzędnych…</translation>
    </message>
    <message id="gui-map-no-anomaly">
        <source>bez anomalii</source>
        <translation>bez anomalii</translation>
    </message>
    <message id="gui-map-anomaly-value">
        <source>anomalia Bouguera </source>
        <translation>anomalia Bouguera </translation>
    </message>
    <message id="map-title-anomaly">
        <source>Mapa zupełnej anomalii Bouguera</source>
        <translation>Mapa zupełnej anomalii Bouguera</translation>
    </message>
    <message id="map-range-anomaly">
        <source>anomalia Bouguera %1 – %2 mGal</source>
        <translation>anomalia Bouguera %1 – %2 mGal</translation>
    </message>
    <message id="map-anomaly">
        <source>Zupełna anomalia Bouguera [mGal]</source>
        <translation>Zupełna anomalia Bouguera [mGal]</translation>
    </message>
    <message id="gui-map-window-anomaly">
        <source>Mapa zupełnej anomalii Bouguera</source>
        <translation>Mapa zupełnej anomalii Bouguera</translation>
    </message>
    <message id="gui-map-show-anomaly">
        <source>Pokaż zupełną anomalię Bouguera</source>
        <translation>Pokaż zupełną anomalię Bouguera</translation>
    </message>
    <message id="gui-crs-title">
        <source>Układ współrzędnych</source>
        <translation>Układ współrzędnych</translation>
    </message>
    <message id="gui-crs-label">
        <source>Układ współrzędnych danych tekstowych (np. EPSG:2180 albo plik WKT);
pusty: bez układu</source>
        <translation>Układ współrzędnych danych tekstowych (np. EPSG:2180 albo plik WKT);
pusty: bez układu</translation>
    </message>
    <message id="cli-section-water">
        <source>Woda i gęstości:</source>
        <translation>Woda i gęstości:</translation>
    </message>
    <message id="cli-help-water">
        <source>  --water PLIK        zbiorniki wodne: wielokąty w pliku wektorowym czytanym przez OGR
                      (GeoPackage, Shapefile, GeoJSON, ...) z wysokością lustra wody
                      w polu liczbowym albo raster wysokości lustra wody (nodata: sucho)
</source>
        <translation>  --water PLIK        zbiorniki wodne: wielokąty w pliku wektorowym czytanym przez OGR
                      (GeoPackage, Shapefile, GeoJSON, ...) z wysokością lustra wody
                      w polu liczbowym albo raster wysokości lustra wody (nodata: sucho)
</translation>
    </message>
    <message id="cli-help-water-level-field">
        <source>  --water-level-field NAZWA  pole wielokątów z wysokością lustra wody (domyślnie level)
</source>
        <translation>  --water-level-field NAZWA  pole wielokątów z wysokością lustra wody (domyślnie level)
</translation>
    </message>
    <message id="cli-sea-level-error">
        <source>--sea-level wymaga wysokości w metrach</source>
        <translation>--sea-level wymaga wysokości w metrach</translation>
    </message>
    <message id="cli-help-sea-level">
        <source>  --sea-level H       morze wszędzie tam, gdzie teren leży poniżej H poza zbiornikami
</source>
        <translation>  --sea-level H       morze wszędzie tam, gdzie teren leży poniżej H poza zbiornikami
</translation>
    </message>
    <message id="cli-water-density-error">
        <source>--water-density wymaga gęstości w g/cm3 &gt; 0</source>
        <translation>--water-density wymaga gęstości w g/cm3 &gt; 0</translation>
    </message>
    <message id="cli-help-water-density">
        <source>  --water-density RHO gęstość wody w g/cm3 (domyślnie 1.0; 1.03 dla wody morskiej)
</source>
        <translation>  --water-density RHO gęstość wody w g/cm3 (domyślnie 1.0; 1.03 dla wody morskiej)
</translation>
    </message>
    <message id="cli-help-density-raster">
        <source>  --density-raster PLIK  gęstość skał w g/cm3 w komórkach rastra czytanego przez GDAL;
                      każdy trójkąt, także regionalny, bierze komórkę pod swoim
                      środkiem, nodata: --density
</source>
        <translation>  --density-raster PLIK  gęstość skał w g/cm3 w komórkach rastra czytanego przez GDAL;
                      każdy trójkąt, także regionalny, bierze komórkę pod swoim
                      środkiem, nodata: --density
</translation>
    </message>
    <message id="run-water-layer-error">
        <source>Błąd w warstwie wód</source>
        <translation>Błąd w warstwie wód</translation>
    </message>
    <message id="run-density-map-error">
        <source>Błąd w mapie gęstości</source>
        <translation>Błąd w mapie gęstości</translation>
    </message>
    <message id="gui-water-action">
        <source>Woda i gęstości…</source>
        <translation>Woda i gęstości…</translation>
    </message>
    <message id="cli-progress-line">
        <source>postęp: %1 z %2 stacji (%3%), upłynęło %4</source>
        <translation>postęp: %1 z %2 stacji (%3%), upłynęło %4</translation>
    </message>
    <message id="cli-progress-left">
        <source>, pozostało ok. %1</source>
        <translation>, pozostało ok. %1</translation>
    </message>
    <message id="cli-progress-summary">
        <source>koniec: %1 z %2 stacji w %3, ostrzeżeń: %4</source>
        <translation>koniec: %1 z %2 stacji w %3, ostrzeżeń: %4</translation>
    </message>
    <message id="cli-bar-left">
        <source>  (pozostało ok. %1)</source>
        <translation>  (pozostało ok. %1)</translation>
    </message>
    <message id="map-partly-on-terrain">
        <source>teren pokrywa mniej niż 99 % dysku: %1</source>
        <translation>teren pokrywa mniej niż 99 % dysku: %1</translation>
    </message>
    <message id="map-partly-on-terrain-note">
        <source>(poprawka pomija brakującą część terenu)</source>
        <translation>(poprawka pomija brakującą część terenu)</translation>
    </message>
    <message id="gui-water-filter">
        <source>Warstwy wód|*.gpkg; *.shp; *.geojson; *.json; *.kml; *.tif; *.tiff; *.asc|Wszystkie pliki |*.*</source>
        <translation>Warstwy wód|*.gpkg; *.shp; *.geojson; *.json; *.kml; *.tif; *.tiff; *.asc|Wszystkie pliki |*.*</translation>
    </message>
    <message id="gui-density-raster-filter">
        <source>Rastry|*.tif; *.tiff; *.asc; *.img; *.vrt; *.nc; *.grd|Wszystkie pliki |*.*</source>
        <translation>Rastry|*.tif; *.tiff; *.asc; *.img; *.vrt; *.nc; *.grd|Wszystkie pliki |*.*</translation>
    </message>
    <message id="gui-water-sum-water">
        <source>wody</source>
        <translation>wody</translation>
    </message>
    <message id="gui-water-sum-sea">
        <source>morze do %1 m</source>
        <translation>morze do %1 m</translation>
    </message>
    <message id="gui-water-sum-density-map">
        <source>mapa gęstości</source>
        <translation>mapa gęstości</translation>
    </message>
    <message id="gui-water-sum">
        <source>Woda i gęstości: </source>
        <translation>Woda i gęstości: </translation>
    </message>
    <message id="gui-water-title">
        <source>Woda i gęstości</source>
        <translation>Woda i gęstości</translation>
    </message>
    <message id="gui-water-sea">
        <source>Morze tam, gdzie teren leży niżej niż</source>
        <translation>Morze tam, gdzie teren leży niżej niż</translation>
    </message>
    <message id="gui-water-layer">
        <source>Wody (wielokąty albo raster lustra wody):</source>
        <translation>Wody (wielokąty albo raster lustra wody):</translation>
    </message>
    <message id="gui-water-level-field">
        <source>Pole z wysokością lustra wody:</source>
        <translation>Pole z wysokością lustra wody:</translation>
    </message>
    <message id="gui-water-density">
        <source>Gęstość wody [g/cm³]:</source>
        <translation>Gęstość wody [g/cm³]:</translation>
    </message>
    <message id="gui-density-raster">
        <source>Mapa gęstości skał (raster) [g/cm³]:</source>
        <translation>Mapa gęstości skał (raster) [g/cm³]:</translation>
    </message>
    <message id="gui-water-sea-level-error">
        <source>Poziom morza musi być liczbą metrów</source>
        <translation>Poziom morza musi być liczbą metrów</translation>
    </message>
    <message id="gui-water-density-error">
        <source>Gęstość wody musi być liczbą większą od zera</source>
        <translation>Gęstość wody musi być liczbą większą od zera</translation>
    </message>
    <message id="gui-csv-filter">
        <source>Tabele CSV|*.csv|Wszystkie pliki |*.*</source>
        <translation>Tabele CSV|*.csv|Wszystkie pliki |*.*</translation>
    </message>
    <message id="gui-gpkg-filter">
        <source>GeoPackage|*.gpkg|Wszystkie pliki |*.*</source>
        <translation>GeoPackage|*.gpkg|Wszystkie pliki |*.*</translation>
    </message>
    <message id="gui-tables-title">
        <source>Tabele wynikowe</source>
        <translation>Tabele wynikowe</translation>
    </message>
    <message id="gui-tables-action">
        <source>Tabele wynikowe…</source>
        <translation>Tabele wynikowe…</translation>
    </message>
    <message id="gui-tables-csv">
        <source>Tabela CSV:</source>
        <translation>Tabela CSV:</translation>
    </message>
    <message id="gui-tables-note">
        <source>Stacje z poprawką i jej częściami, zapisywane obok pliku wynikowego
(w jego folderze, chyba że podano pełną ścieżkę) przy każdym obliczeniu.</source>
        <translation>Stacje z poprawką i jej częściami, zapisywane obok pliku wynikowego
(w jego folderze, chyba że podano pełną ścieżkę) przy każdym obliczeniu.</translation>
    </message>
    <message id="gui-tables-no-name">
        <source>Nie podano nazwy tabeli</source>
        <translation>Nie podano nazwy tabeli</translation>
    </message>
    <message id="gui-tables-gpkg-extension">
        <source>Nazwa pliku GeoPackage musi kończyć się na .gpkg</source>
        <translation>Nazwa pliku GeoPackage musi kończyć się na .gpkg</translation>
    </message>
    <message id="gui-tables-same-file">
        <source>Tabela CSV i GeoPackage muszą być różnymi plikami</source>
        <translation>Tabela CSV i GeoPackage muszą być różnymi plikami</translation>
    </message>
    <message id="gui-warn-terrain-incomplete">
        <source>teren niepełny: %1 z %2</source>
        <translation>teren niepełny: %1 z %2</translation>
    </message>
    <message id="gui-warn-outer-incomplete">
        <source>strefa zewnętrzna niepełna: %1 z %2</source>
        <translation>strefa zewnętrzna niepełna: %1 z %2</translation>
    </message>
    <message id="gui-warn-height-off">
        <source>wysokość inna niż terenu: %1 z %2</source>
        <translation>wysokość inna niż terenu: %1 z %2</translation>
    </message>
    <message id="gui-warn-regional-far">
        <source>model regionalny daleko od stacji: %1 z %2</source>
        <translation>model regionalny daleko od stacji: %1 z %2</translation>
    </message>
    <message id="gui-warn-regional-off">
        <source>model regionalny odbiega od stacji</source>
        <translation>model regionalny odbiega od stacji</translation>
    </message>
    <message id="gui-warn-without-triangles" numerus="yes">
        <source>%n stacji z %1 bez trójkątów w promieniu</source>
        <translation>
            <numerusform>%n stacja z %1 bez trójkątów w promieniu</numerusform>
            <numerusform>%n stacje z %1 bez trójkątów w promieniu</numerusform>
            <numerusform>%n stacji z %1 bez trójkątów w promieniu</numerusform>
        </translation>
    </message>
    <message id="run-warning">
        <source>Uwaga: </source>
        <translation>Uwaga: </translation>
    </message>
    <message id="run-warn-no-triangles" numerus="yes">
        <source>%n stacji z %1 bez trójkąta w promieniu sczytywania (poprawka 0): %2</source>
        <translation>
            <numerusform>%n stacja z %1 bez trójkąta w promieniu sczytywania (poprawka 0): %2</numerusform>
            <numerusform>%n stacje z %1 bez trójkąta w promieniu sczytywania (poprawka 0): %2</numerusform>
            <numerusform>%n stacji z %1 bez trójkąta w promieniu sczytywania (poprawka 0): %2</numerusform>
        </translation>
    </message>
    <message id="run-warn-no-triangles-outer" numerus="yes">
        <source>%n stacji z %1 bez trójkąta w promieniu sczytywania (poprawka tylko ze strefy zewnętrznej): %2</source>
        <translation>
            <numerusform>%n stacja z %1 bez trójkąta w promieniu sczytywania (poprawka tylko ze strefy zewnętrznej): %2</numerusform>
            <numerusform>%n stacje z %1 bez trójkąta w promieniu sczytywania (poprawka tylko ze strefy zewnętrznej): %2</numerusform>
            <numerusform>%n stacji z %1 bez trójkąta w promieniu sczytywania (poprawka tylko ze strefy zewnętrznej): %2</numerusform>
        </translation>
    </message>
    <message id="run-warn-height-off" numerus="yes">
        <source>%n stacji z %1 ma wysokość różną od wysokości terenu o więcej niż %2 m: %3</source>
        <translation>
            <numerusform>%n stacja z %1 ma wysokość różną od wysokości terenu o więcej niż %2 m: %3</numerusform>
            <numerusform>%n stacje z %1 mają wysokość różną od wysokości terenu o więcej niż %2 m: %3</numerusform>
            <numerusform>%n stacji z %1 ma wysokość różną od wysokości terenu o więcej niż %2 m: %3</numerusform>
        </translation>
    </message>
    <message id="run-warn-terrain-partly">
        <source>teren pokrywa mniej niż 99% koła sczytywania %1 z %2 stacji (pokryta część): %3</source>
        <translation>teren pokrywa mniej niż 99% koła sczytywania %1 z %2 stacji (pokryta część): %3</translation>
    </message>
    <message id="run-warn-terrain-rest-outer">
        <source>; resztę koła wziął regionalny model terenu</source>
        <translation>; resztę koła wziął regionalny model terenu</translation>
    </message>
    <message id="run-warn-terrain-rest-lost">
        <source>; reszty koła nie policzono</source>
        <translation>; reszty koła nie policzono</translation>
    </message>
    <message id="run-warn-also">
        <source>; </source>
        <translation>; </translation>
    </message>
    <message id="run-warn-terrain-unknown">
        <source>nie wiadomo, jaką część koła sczytywania pokrywa teren %1 z %2 stacji (terenu nie dało się zindeksować): %3</source>
        <translation>nie wiadomo, jaką część koła sczytywania pokrywa teren %1 z %2 stacji (terenu nie dało się zindeksować): %3</translation>
    </message>
    <message id="run-warn-unknown-gaps-outer">
        <source>; strefa zewnętrzna zaczyna się u nich od promienia sczytywania, luk terenu w kole nie policzono</source>
        <translation>; strefa zewnętrzna zaczyna się u nich od promienia sczytywania, luk terenu w kole nie policzono</translation>
    </message>
    <message id="run-warn-unknown-gaps">
        <source>; luk terenu w kole nie policzono</source>
        <translation>; luk terenu w kole nie policzono</translation>
    </message>
    <message id="run-warn-outer-partly">
        <source>regionalny model terenu nie pokrywa całej strefy zewnętrznej %1 z %2 stacji (pokryta część): %3</source>
        <translation>regionalny model terenu nie pokrywa całej strefy zewnętrznej %1 z %2 stacji (pokryta część): %3</translation>
    </message>
    <message id="run-warn-regional-median">
        <source>regionalny model terenu odbiega od wysokości stacji: mediana |dz| %1 m (oczekiwana do %2 m)</source>
        <translation>regionalny model terenu odbiega od wysokości stacji: mediana |dz| %1 m (oczekiwana do %2 m)</translation>
    </message>
    <message id="run-warn-regional-far" numerus="yes">
        <source>; %n stacji z %1 daleko od niego: %2</source>
        <translation>
            <numerusform>; %n stacja z %1 daleko od niego: %2</numerusform>
            <numerusform>; %n stacje z %1 daleko od niego: %2</numerusform>
            <numerusform>; %n stacji z %1 daleko od niego: %2</numerusform>
        </translation>
    </message>
    <message id="run-warn-and-others">
        <source> i %1 innych</source>
        <translation> i %1 innych</translation>
    </message>
    <message id="cli-stats-reading">
        <source>wczytywanie  %1 s</source>
        <translation>wczytywanie  %1 s</translation>
    </message>
    <message id="cli-stats-densifying">
        <source>zagęszczanie %1 s</source>
        <translation>zagęszczanie %1 s</translation>
    </message>
    <message id="cli-stats-triangulating">
        <source>triangulacja %1 s  (punktów: %2, trójkątów: %3)</source>
        <translation>triangulacja %1 s  (punktów: %2, trójkątów: %3)</translation>
    </message>
    <message id="cli-stats-correction">
        <source>poprawka     %1 s  (stacji: %2, graniastosłupów: %3, wątków: %4)</source>
        <translation>poprawka     %1 s  (stacji: %2, graniastosłupów: %3, wątków: %4)</translation>
    </message>
    <message id="cli-stats-memory">
        <source>pamięć (max) %1 MB</source>
        <translation>pamięć (max) %1 MB</translation>
    </message>
    <message id="cli-stats-pyramid-loaded">
        <source>NMT regionu  %1 s  (piramida wczytana z pliku podręcznego)</source>
        <translation>NMT regionu  %1 s  (piramida wczytana z pliku podręcznego)</translation>
    </message>
    <message id="cli-stats-pyramid-built">
        <source>NMT regionu  %1 s  (piramida zbudowana z rastra)</source>
        <translation>NMT regionu  %1 s  (piramida zbudowana z rastra)</translation>
    </message>
    <message id="cli-stats-pyramid-kept">
        <source>NMT regionu  %1 s  (piramida zachowana z poprzedniego obliczenia)</source>
        <translation>NMT regionu  %1 s  (piramida zachowana z poprzedniego obliczenia)</translation>
    </message>
    <message id="cli-stats-outer">
        <source>strefa zewn. %1 s  (suma po wątkach; elementów na stację: średnio %2, najwięcej %3)</source>
        <translation>strefa zewn. %1 s  (suma po wątkach; elementów na stację: średnio %2, najwięcej %3)</translation>
    </message>
    <message id="cli-stats-tiles">
        <source>kafle        %1    wczytane z rastra, %2 znalezione w pamięci podręcznej</source>
        <translation>kafle        %1    wczytane z rastra, %2 znalezione w pamięci podręcznej</translation>
    </message>
    <message id="mpi-stats-ranks">
        <source>procesy      %1    (policzone stacje:%2)</source>
        <translation>procesy      %1    (policzone stacje:%2)</translation>
    </message>
    <message id="read-at-line">
        <source>wiersz %1: "%2": </source>
        <translation>wiersz %1: "%2": </translation>
    </message>
    <message id="run-detail-crs-not-given">
        <source>układ współrzędnych terenu (%1) nie jest układem podanym dla danych (%2)</source>
        <translation>układ współrzędnych terenu (%1) nie jest układem podanym dla danych (%2)</translation>
    </message>
    <message id="run-detail-too-few-points">
        <source>za mało punktów terenu do triangulacji: %1 (potrzeba co najmniej 3)</source>
        <translation>za mało punktów terenu do triangulacji: %1 (potrzeba co najmniej 3)</translation>
    </message>
    <message id="run-detail-crs-regional">
        <source>układ współrzędnych regionalnego modelu terenu (%1) nie jest układem terenu (%2)</source>
        <translation>układ współrzędnych regionalnego modelu terenu (%1) nie jest układem terenu (%2)</translation>
    </message>
    <message id="run-detail-crs-water">
        <source>układ współrzędnych warstwy wód (%1) nie jest układem terenu (%2)</source>
        <translation>układ współrzędnych warstwy wód (%1) nie jest układem terenu (%2)</translation>
    </message>
    <message id="run-detail-crs-density">
        <source>układ współrzędnych mapy gęstości (%1) nie jest układem terenu (%2)</source>
        <translation>układ współrzędnych mapy gęstości (%1) nie jest układem terenu (%2)</translation>
    </message>
    <message id="run-detail-no-resume-data">
        <source>brak danych do wznowienia obok pliku wynikowego (%1)</source>
        <translation>brak danych do wznowienia obok pliku wynikowego (%1)</translation>
    </message>
    <message id="run-detail-other-inputs">
        <source>plik wynikowy należy do innych danych wejściowych lub ustawień</source>
        <translation>plik wynikowy należy do innych danych wejściowych lub ustawień</translation>
    </message>
    <message id="run-detail-was-is">
        <source> (było: %1; jest: %2)</source>
        <translation> (było: %1; jest: %2)</translation>
    </message>
    <message id="read-short-line">
        <source>wiersz zawiera %1 z %2 wartości</source>
        <translation>wiersz zawiera %1 z %2 wartości</translation>
    </message>
    <message id="read-not-a-number">
        <source>to nie jest poprawna liczba</source>
        <translation>to nie jest poprawna liczba</translation>
    </message>
    <message id="read-not-a-station-number">
        <source>to nie jest poprawny numer punktu pomiarowego</source>
        <translation>to nie jest poprawny numer punktu pomiarowego</translation>
    </message>
    <message id="read-column-twice">
        <source>kolumna %1 występuje w nagłówku dwa razy (%2, %3)</source>
        <translation>kolumna %1 występuje w nagłówku dwa razy (%2, %3)</translation>
    </message>
    <message id="read-no-header">
        <source>tabela stacji nie ma w pierwszym wierszu nagłówka z nazwami kolumn (station, x, y, z, st, g)</source>
        <translation>tabela stacji nie ma w pierwszym wierszu nagłówka z nazwami kolumn (station, x, y, z, st, g)</translation>
    </message>
    <message id="read-no-column">
        <source>w nagłówku tabeli stacji brak kolumny %1</source>
        <translation>w nagłówku tabeli stacji brak kolumny %1</translation>
    </message>
    <message id="read-no-field">
        <source>wiersz nie ma pola kolumny %1</source>
        <translation>wiersz nie ma pola kolumny %1</translation>
    </message>
    <message id="read-no-name">
        <source>brak nazwy stacji</source>
        <translation>brak nazwy stacji</translation>
    </message>
    <message id="read-name-twice">
        <source>nazwa stacji powtórzona (pierwszy raz w wierszu %1)</source>
        <translation>nazwa stacji powtórzona (pierwszy raz w wierszu %1)</translation>
    </message>
    <message id="read-folder">
        <source>to folder, nie plik</source>
        <translation>to folder, nie plik</translation>
    </message>
    <message id="read-failed">
        <source>błąd odczytu</source>
        <translation>błąd odczytu</translation>
    </message>
    <message id="read-mesh-ends-after-vertex">
        <source>plik kończy się po %1 z %2 wierzchołka</source>
        <translation>plik kończy się po %1 z %2 wierzchołka</translation>
    </message>
    <message id="read-mesh-ends-after-vertices">
        <source>plik kończy się po %1 z %2 wierzchołków</source>
        <translation>plik kończy się po %1 z %2 wierzchołków</translation>
    </message>
    <message id="read-mesh-ends-after-face">
        <source>plik kończy się po %1 z %2 ściany</source>
        <translation>plik kończy się po %1 z %2 ściany</translation>
    </message>
    <message id="read-mesh-ends-after-faces">
        <source>plik kończy się po %1 z %2 ścian</source>
        <translation>plik kończy się po %1 z %2 ścian</translation>
    </message>
    <message id="read-mesh-off-header">
        <source>pierwszy wiersz musi zaczynać się od OFF</source>
        <translation>pierwszy wiersz musi zaczynać się od OFF</translation>
    </message>
    <message id="read-mesh-ends-before-counts">
        <source>plik kończy się przed liczbami wierzchołków i ścian</source>
        <translation>plik kończy się przed liczbami wierzchołków i ścian</translation>
    </message>
    <message id="read-mesh-ends-before-faces">
        <source>plik kończy się przed liczbą ścian</source>
        <translation>plik kończy się przed liczbą ścian</translation>
    </message>
    <message id="read-mesh-ply-header">
        <source>pierwszy wiersz musi zawierać tylko słowo ply</source>
        <translation>pierwszy wiersz musi zawierać tylko słowo ply</translation>
    </message>
    <message id="read-mesh-vtk-header">
        <source>wiersz tytułu musi zaczynać się od vtk</source>
        <translation>wiersz tytułu musi zaczynać się od vtk</translation>
    </message>
    <message id="read-mesh-too-short-vertices">
        <source>plik jest za krótki na liczbę wierzchołków podaną w nagłówku (%1)</source>
        <translation>plik jest za krótki na liczbę wierzchołków podaną w nagłówku (%1)</translation>
    </message>
    <message id="read-mesh-too-short-faces">
        <source>plik jest za krótki na liczbę ścian podaną w nagłówku (%1)</source>
        <translation>plik jest za krótki na liczbę ścian podaną w nagłówku (%1)</translation>
    </message>
    <message id="read-mesh-no-vertex">
        <source>w pliku nie ma wierzchołka o numerze %1 (liczba wierzchołków: %2, numeracja od 0)</source>
        <translation>w pliku nie ma wierzchołka o numerze %1 (liczba wierzchołków: %2, numeracja od 0)</translation>
    </message>
    <message id="read-mesh-unknown-format">
        <source>nie rozpoznano formatu siatki: plik nie ma rozszerzenia .off, .ply ani .vtk, a jego pierwszy wiersz nie jest nagłówkiem OFF, PLY ani VTK</source>
        <translation>nie rozpoznano formatu siatki: plik nie ma rozszerzenia .off, .ply ani .vtk, a jego pierwszy wiersz nie jest nagłówkiem OFF, PLY ani VTK</translation>
    </message>
    <message id="read-cannot-open">
        <source>nie można otworzyć pliku (nie istnieje albo brak dostępu)</source>
        <translation>nie można otworzyć pliku (nie istnieje albo brak dostępu)</translation>
    </message>
    <message id="read-not-a-raster">
        <source>to nie jest plik rastrowy</source>
        <translation>to nie jest plik rastrowy</translation>
    </message>
    <message id="read-raster-geographic">
        <source>raster jest w układzie geograficznym (współrzędne w stopniach); potrzebny jest układ prostokątny w metrach</source>
        <translation>raster jest w układzie geograficznym (współrzędne w stopniach); potrzebny jest układ prostokątny w metrach</translation>
    </message>
    <message id="read-raster-geocentric">
        <source>raster jest w układzie geocentrycznym; potrzebny jest układ prostokątny w metrach</source>
        <translation>raster jest w układzie geocentrycznym; potrzebny jest układ prostokątny w metrach</translation>
    </message>
    <message id="read-raster-not-projected">
        <source>układ współrzędnych rastra nie jest układem prostokątnym na płaszczyźnie</source>
        <translation>układ współrzędnych rastra nie jest układem prostokątnym na płaszczyźnie</translation>
    </message>
    <message id="read-raster-length-unit">
        <source>jednostką długości w układzie współrzędnych rastra jest „%1”, a nie metr</source>
        <translation>jednostką długości w układzie współrzędnych rastra jest „%1”, a nie metr</translation>
    </message>
    <message id="read-raster-no-georeference">
        <source>raster nie ma georeferencji (brak transformacji współrzędnych)</source>
        <translation>raster nie ma georeferencji (brak transformacji współrzędnych)</translation>
    </message>
    <message id="read-raster-degenerate">
        <source>transformacja współrzędnych rastra jest zdegenerowana (wyznacznik równy zero lub nieokreślony)</source>
        <translation>transformacja współrzędnych rastra jest zdegenerowana (wyznacznik równy zero lub nieokreślony)</translation>
    </message>
    <message id="read-raster-no-band">
        <source>raster nie ma żadnego kanału</source>
        <translation>raster nie ma żadnego kanału</translation>
    </message>
    <message id="read-raster-bands">
        <source>raster ma więcej niż jeden kanał (kanałów: %1); trzeba wybrać numer kanału z wysokościami</source>
        <translation>raster ma więcej niż jeden kanał (kanałów: %1); trzeba wybrać numer kanału z wysokościami</translation>
    </message>
    <message id="read-raster-no-such-band">
        <source>raster nie ma kanału nr %1 (kanałów: %2)</source>
        <translation>raster nie ma kanału nr %1 (kanałów: %2)</translation>
    </message>
    <message id="read-raster-complex">
        <source>kanał rastra ma wartości zespolone, a nie wysokości</source>
        <translation>kanał rastra ma wartości zespolone, a nie wysokości</translation>
    </message>
    <message id="read-raster-no-cell">
        <source>raster nie ma żadnej komórki</source>
        <translation>raster nie ma żadnej komórki</translation>
    </message>
    <message id="read-raster-height-unit">
        <source>jednostką wysokości w kanale rastra jest „%1”, a nie metr ani stopa</source>
        <translation>jednostką wysokości w kanale rastra jest „%1”, a nie metr ani stopa</translation>
    </message>
    <message id="read-raster-cells-failed">
        <source>błąd odczytu danych rastra (wiersze %1–%2, kolumny %3–%4)</source>
        <translation>błąd odczytu danych rastra (wiersze %1–%2, kolumny %3–%4)</translation>
    </message>
    <message id="read-crs-unknown">
        <source>nieznany układ współrzędnych: %1</source>
        <translation>nieznany układ współrzędnych: %1</translation>
    </message>
    <message id="read-crs-unknown-why">
        <source>nieznany układ współrzędnych: %1 (%2)</source>
        <translation>nieznany układ współrzędnych: %1 (%2)</translation>
    </message>
    <message id="read-crs-no-wkt">
        <source>układu współrzędnych %1 nie da się zapisać jako WKT</source>
        <translation>układu współrzędnych %1 nie da się zapisać jako WKT</translation>
    </message>
    <message id="read-crs-no-ellipsoid">
        <source>układ współrzędnych %1 nie ma elipsoidy, więc nie daje szerokości geograficznej</source>
        <translation>układ współrzędnych %1 nie ma elipsoidy, więc nie daje szerokości geograficznej</translation>
    </message>
    <message id="read-crs-no-latitude">
        <source>nie można przeliczyć współrzędnych na szerokość geograficzną w układzie %1</source>
        <translation>nie można przeliczyć współrzędnych na szerokość geograficzną w układzie %1</translation>
    </message>
    <message id="read-crs-point-no-latitude">
        <source>punkt (%1, %2) nie przelicza się na szerokość geograficzną w układzie %3</source>
        <translation>punkt (%1, %2) nie przelicza się na szerokość geograficzną w układzie %3</translation>
    </message>
    <message id="read-crs-no-latitudes">
        <source>nie można przeliczyć współrzędnych na szerokość geograficzną</source>
        <translation>nie można przeliczyć współrzędnych na szerokość geograficzną</translation>
    </message>
    <message id="read-water-not-a-layer">
        <source>to nie jest ani warstwa wektorowa, ani plik rastrowy</source>
        <translation>to nie jest ani warstwa wektorowa, ani plik rastrowy</translation>
    </message>
    <message id="read-water-layer-degrees">
        <source>warstwa %1 nie jest w układzie prostokątnym w metrach (współrzędne w stopniach)</source>
        <translation>warstwa %1 nie jest w układzie prostokątnym w metrach (współrzędne w stopniach)</translation>
    </message>
    <message id="read-water-layers-systems">
        <source>warstwy pliku są w różnych układach współrzędnych (warstwa %1)</source>
        <translation>warstwy pliku są w różnych układach współrzędnych (warstwa %1)</translation>
    </message>
    <message id="read-water-no-level-field">
        <source>warstwa %1 nie ma pola „%2” z wysokością lustra wody</source>
        <translation>warstwa %1 nie ma pola „%2” z wysokością lustra wody</translation>
    </message>
    <message id="read-water-level-not-numeric">
        <source>pole „%1” warstwy %2 nie jest liczbowe</source>
        <translation>pole „%1” warstwy %2 nie jest liczbowe</translation>
    </message>
    <message id="read-water-not-a-polygon">
        <source>obiekt %1 warstwy %2 nie jest wielokątem</source>
        <translation>obiekt %1 warstwy %2 nie jest wielokątem</translation>
    </message>
    <message id="read-water-no-level">
        <source>obiekt %1 warstwy %2 nie ma wysokości lustra wody</source>
        <translation>obiekt %1 warstwy %2 nie ma wysokości lustra wody</translation>
    </message>
    <message id="read-water-no-polygon">
        <source>plik nie zawiera żadnego wielokąta</source>
        <translation>plik nie zawiera żadnego wielokąta</translation>
    </message>
    <message id="read-raster-not-open">
        <source>raster nie jest otwarty</source>
        <translation>raster nie jest otwarty</translation>
    </message>
    <message id="read-raster-too-many-cells">
        <source>zbyt wiele komórek rastra w zasięgu (%1); to więcej, niż pomieści lista punktów</source>
        <translation>zbyt wiele komórek rastra w zasięgu (%1); to więcej, niż pomieści lista punktów</translation>
    </message>
    <message id="read-raster-bad-reach">
        <source>zasięg musi być skończoną liczbą nieujemną</source>
        <translation>zasięg musi być skończoną liczbą nieujemną</translation>
    </message>
    <message id="read-regional-reopen">
        <source>nie można ponownie otworzyć rastra regionalnego %1</source>
        <translation>nie można ponownie otworzyć rastra regionalnego %1</translation>
    </message>
    <message id="read-regional-failed">
        <source>błąd odczytu rastra regionalnego %1 (wiersze %2–%3, kolumny %4–%5)</source>
        <translation>błąd odczytu rastra regionalnego %1 (wiersze %2–%3, kolumny %4–%5)</translation>
    </message>
    <message id="read-raster-rows-failed">
        <source>błąd odczytu danych rastra (wiersze %1–%2)</source>
        <translation>błąd odczytu danych rastra (wiersze %1–%2)</translation>
    </message>
    <message id="read-regional-rotated">
        <source>raster regionalny jest obrócony (transformacja współrzędnych ma wyrazy obrotu); potrzebny jest raster zorientowany na północ</source>
        <translation>raster regionalny jest obrócony (transformacja współrzędnych ma wyrazy obrotu); potrzebny jest raster zorientowany na północ</translation>
    </message>
    <message id="io-result-create">
        <source>nie można utworzyć pliku wynikowego %1: %2</source>
        <translation>nie można utworzyć pliku wynikowego %1: %2</translation>
    </message>
    <message id="io-result-open">
        <source>nie można otworzyć pliku wynikowego %1: %2</source>
        <translation>nie można otworzyć pliku wynikowego %1: %2</translation>
    </message>
    <message id="io-result-cut">
        <source>nie można przyciąć pliku wynikowego %1: %2</source>
        <translation>nie można przyciąć pliku wynikowego %1: %2</translation>
    </message>
    <message id="io-result-write">
        <source>nie można zapisać pliku wynikowego %1: %2</source>
        <translation>nie można zapisać pliku wynikowego %1: %2</translation>
    </message>
    <message id="io-result-close">
        <source>nie można zamknąć pliku wynikowego %1: %2</source>
        <translation>nie można zamknąć pliku wynikowego %1: %2</translation>
    </message>
    <message id="io-csv-open">
        <source>nie można otworzyć pliku CSV %1: %2</source>
        <translation>nie można otworzyć pliku CSV %1: %2</translation>
    </message>
    <message id="io-csv-create">
        <source>nie można utworzyć pliku CSV %1: %2</source>
        <translation>nie można utworzyć pliku CSV %1: %2</translation>
    </message>
    <message id="io-csv-close">
        <source>nie można zamknąć pliku CSV %1: %2</source>
        <translation>nie można zamknąć pliku CSV %1: %2</translation>
    </message>
    <message id="io-csv-write">
        <source>nie można zapisać pliku CSV %1: %2</source>
        <translation>nie można zapisać pliku CSV %1: %2</translation>
    </message>
    <message id="io-csv-cut">
        <source>nie można przyciąć pliku CSV %1: %2</source>
        <translation>nie można przyciąć pliku CSV %1: %2</translation>
    </message>
    <message id="io-csv-other-columns">
        <source>plik CSV %1 ma inne kolumny niż te, które zapisuje to obliczenie</source>
        <translation>plik CSV %1 ma inne kolumny niż te, które zapisuje to obliczenie</translation>
    </message>
    <message id="io-mesh-create">
        <source>nie można utworzyć pliku siatki %1: </source>
        <translation>nie można utworzyć pliku siatki %1: </translation>
    </message>
    <message id="io-mesh-write">
        <source>nie można zapisać pliku siatki %1: </source>
        <translation>nie można zapisać pliku siatki %1: </translation>
    </message>
    <message id="io-not-written">
        <source>nie udało się zapisać danych</source>
        <translation>nie udało się zapisać danych</translation>
    </message>
    <message id="io-mesh-extension">
        <source>rozszerzeniem musi być .off, .ply albo .vtk</source>
        <translation>rozszerzeniem musi być .off, .ply albo .vtk</translation>
    </message>
    <message id="io-mesh-vertex-not-finite">
        <source>wierzchołek %1 nie jest skończony</source>
        <translation>wierzchołek %1 nie jest skończony</translation>
    </message>
    <message id="io-mesh-no-vertex">
        <source>trójkąt %1 wskazuje wierzchołek %2 z %3</source>
        <translation>trójkąt %1 wskazuje wierzchołek %2 z %3</translation>
    </message>
    <message id="io-mesh-too-many">
        <source>więcej rekordów, niż może zawierać plik siatki</source>
        <translation>więcej rekordów, niż może zawierać plik siatki</translation>
    </message>
    <message id="cli-map-not-drawn">
        <source>nie można narysować mapy (brak pamięci?)</source>
        <translation>nie można narysować mapy (brak pamięci?)</translation>
    </message>
    <message id="cli-map-not-written">
        <source>nie można zapisać mapy %1: </source>
        <translation>nie można zapisać mapy %1: </translation>
    </message>
    <message id="io-resume-data">
        <source>nie można zapisać danych do wznowienia %1</source>
        <translation>nie można zapisać danych do wznowienia %1</translation>
    </message>
    <message id="mpi-rank-failed">
        <source>proces %1: %2</source>
        <translation>proces %1: %2</translation>
    </message>
    <message id="read-mesh-ends-before-line">
        <source>plik kończy się przed wierszem "%1"</source>
        <translation>plik kończy się przed wierszem "%1"</translation>
    </message>
    <message id="gpkg-failed">
        <source>nie można zapisać pliku GeoPackage %1: </source>
        <translation>nie można zapisać pliku GeoPackage %1: </translation>
    </message>
    <message id="gpkg-is-directory">
        <source>to folder, nie plik</source>
        <translation>to folder, nie plik</translation>
    </message>
    <message id="gpkg-open">
        <source>nie można otworzyć pliku</source>
        <translation>nie można otworzyć pliku</translation>
    </message>
    <message id="gpkg-no-layer">
        <source>nie ma w nim warstwy %1</source>
        <translation>nie ma w nim warstwy %1</translation>
    </message>
    <message id="gpkg-other-columns">
        <source>ma inne kolumny niż te, które zapisuje ten przebieg</source>
        <translation>ma inne kolumny niż te, które zapisuje ten przebieg</translation>
    </message>
    <message id="gpkg-crs-wkt">
        <source>układ współrzędnych nie jest poprawnym WKT</source>
        <translation>układ współrzędnych nie jest poprawnym WKT</translation>
    </message>
    <message id="gpkg-no-driver">
        <source>GDAL nie ma sterownika GPKG</source>
        <translation>GDAL nie ma sterownika GPKG</translation>
    </message>
    <message id="gpkg-create">
        <source>nie można utworzyć pliku</source>
        <translation>nie można utworzyć pliku</translation>
    </message>
    <message id="gpkg-layer">
        <source>nie można utworzyć warstwy</source>
        <translation>nie można utworzyć warstwy</translation>
    </message>
    <message id="gpkg-field">
        <source>nie można utworzyć pola %1</source>
        <translation>nie można utworzyć pola %1</translation>
    </message>
    <message id="gpkg-drop-rows">
        <source>nie można usunąć wierszy po %1</source>
        <translation>nie można usunąć wierszy po %1</translation>
    </message>
    <message id="gpkg-transaction">
        <source>nie można rozpocząć transakcji</source>
        <translation>nie można rozpocząć transakcji</translation>
    </message>
    <message id="gpkg-row">
        <source>nie można zapisać stacji w wierszu %1</source>
        <translation>nie można zapisać stacji w wierszu %1</translation>
    </message>
    <message id="gpkg-finish">
        <source>nie można dokończyć pliku</source>
        <translation>nie można dokończyć pliku</translation>
    </message>
    <message id="gpkg-commit">
        <source>nie można zatwierdzić zapisu stacji</source>
        <translation>nie można zatwierdzić zapisu stacji</translation>
    </message>
</context>
</TS>
