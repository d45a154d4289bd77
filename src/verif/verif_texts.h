// The checker's French texts, all in one place. Sources are UTF-8; the
// Windows build stores them as Windows-1252 bytes.
#ifndef TOLVEK_VERIF_TEXTS_H
#define TOLVEK_VERIF_TEXTS_H

// Windows-1252 has no arrow.
#ifdef _WIN32
#define TX_ARROW "->"
#else
#define TX_ARROW "→"
#endif

#define TX_TITLE "Vérification de la configuration du gardien TOLVEK"
#define TX_PRESS_ENTER "Appuyez sur Entrée pour fermer cette fenêtre."

#define TX_GRADE_ERROR "erreur"
#define TX_GRADE_ERRORS "erreurs"
#define TX_GRADE_WARNING "attention"
#define TX_GRADE_WARNINGS "attentions"
#define TX_GRADE_REMARK "remarque"
#define TX_GRADE_REMARKS "remarques"
#define TX_FINDINGS_TITLE "Constats :"
#define TX_NO_FINDING "aucun."
#define TX_LINE "ligne"
#define TX_COUNTS "Bilan"

#define TX_MINUTE "minute"
#define TX_MINUTES "minutes"
#define TX_SECOND "seconde"
#define TX_SECONDS "secondes"
#define TX_TRY_REFUSED "essai refusé"
#define TX_TRIES_REFUSED "essais refusés"

// What the guard will do.
#define TX_SUM_FILE "Fichier lu : %s\n"
#define TX_SUM_FOLDER "Dossier : %s\n"
#define TX_SUM_TITLE "Ce que fera le gardien :"
#define TX_SUM_NO_START \
  "  Démarrage : impossible, le gardien affiche le message %d et s'arrête.\n"
#define TX_SUM_START "  Démarrage : oui.\n"
#define TX_SUM_COMMENT "  Auteur « %s », date « %s », version « %s ».\n"
#define TX_SUM_TESTS_NONE \
  "  Essais de connexion : aucun, le premier essai arrête l'ordinateur " \
  "(Tests = %d).\n"
#define TX_SUM_TESTS \
  "  Essais de connexion : %d %s puis arrêt au %de essai (Tests = %d).\n"
#define TX_SUM_WARNING_NONE \
  "  Avertissement : aucun avant la fin de la session (TimeWarning = %d).\n"
#define TX_SUM_WARNING \
  "  Avertissement : %d %s avant la fin de chaque session " \
  "(TimeWarning = %d).\n"
#define TX_SUM_FORLOG \
  "  Attente d'une connexion : %u %s, puis arrêt de l'ordinateur " \
  "(TimeForLog = %u).\n"
#define TX_SUM_ENDTIME \
  "  Avant l'arrêt : compte à rebours de %u %s (EndTime gardé comme %u " \
  "millisecondes).\n"
#define TX_SUM_FORCE_NEVER "  Arrêt forcé : jamais.\n"
#define TX_SUM_FORCE \
  "  Arrêt forcé : arrêt forcé %u %s après la demande d'arrêt.\n"
#define TX_SUM_UNIVERSAL \
  "  Mot de passe universel : lu, %u caractères (non affiché).\n"
#define TX_SUM_NO_ACCOUNTS \
  "  Comptes : aucun ; au premier essai de connexion, le gardien affiche " \
  "le message %d et arrête l'ordinateur.\n"
#define TX_SUM_ACCOUNTS "  Comptes lus : %d (aujourd'hui : %s).\n"
#define TX_SUM_ACCOUNT "    %s : %ld %s par session ; "
#define TX_SUM_NEW_DAY \
  "prochaine connexion : nouveau jour, le temps utilisé repart de 0.\n"
#define TX_SUM_REFUSED \
  "prochaine connexion : refusée, le temps du jour est épuisé (%ld sur %ld " \
  "minutes).\n"
#define TX_SUM_ADMITTED \
  "prochaine connexion : admise (dernière session du jour : %ld %s).\n"

// The file as a whole.
#define TX_FILE_MISSING \
  "fichier introuvable : le gardien ne démarre pas (message 3)."
#define TX_FILE_IS_FOLDER \
  "c'est un dossier, pas un fichier : le gardien ne démarre pas (message 3)."
#define TX_FILE_UNREADABLE \
  "le fichier ne peut pas être lu (droits ?) : le gardien ne démarre pas " \
  "(message 3)."
#define TX_NO_GUARD_PATH \
  "le dossier courant ne peut pas être lu ou son chemin dépasse %d " \
  "caractères : le gardien ne trouve pas son fichier."
#define TX_NOT_GUARD_NAME \
  "le gardien ne lit que le fichier « tolvek.ini » de son dossier courant : " \
  "ce fichier ne lui sert que sous ce nom."
#define TX_UTF16 \
  "fichier enregistré en UTF-16 (Unicode) : le gardien ne lit que l'ANSI " \
  "(Windows-1252) et ne démarre pas ; enregistrez-le en ANSI."
#define TX_BINARY \
  "le fichier contient %u octets nuls : ce n'est pas un fichier texte, le " \
  "gardien n'en tire rien."
#define TX_UTF8_BOM \
  "le fichier commence par la marque UTF-8 (BOM) : sa première ligne n'est " \
  "pas lue comme un en-tête ; enregistrez le fichier en ANSI (Windows-1252)."
#define TX_UTF8_BOM_HARMLESS \
  "le fichier commence par la marque UTF-8 (BOM) : il est enregistré en " \
  "UTF-8, le gardien lit l'ANSI (Windows-1252)."
#define TX_CRLF_NATIVE \
  "fin de ligne CR LF : hors de Windows, le CR reste à la fin de chaque " \
  "valeur ; le gardien, sous Windows, lit ces lignes normalement."
#define TX_CTRL_Z \
  "caractère Ctrl-Z (0x1A) : sous Windows, le gardien arrête là la lecture " \
  "du fichier ; la suite est ignorée."
#define TX_UTF8_TYPED \
  "accents enregistrés en UTF-8 : ils ne correspondent jamais à ce qui est " \
  "tapé au clavier ; enregistrez le fichier en ANSI (Windows-1252)."
#define TX_UTF8_TEXT \
  "accents enregistrés en UTF-8 : le gardien lit l'ANSI (Windows-1252) et y " \
  "voit d'autres caractères."

// Lines and sections.
#define TX_LONG_LINE_HEADER \
  "ligne de %u caractères : le gardien en lit 127 à la fois, et la suite " \
  "est lue comme l'en-tête de la section « %s »."
#define TX_LONG_LINE_KEY \
  "ligne de %u caractères : le gardien en lit 127 à la fois, et la suite " \
  "est lue comme la clé « %s »."
#define TX_LONG_LINE_CUT \
  "ligne de %u caractères : le gardien en lit 127 à la fois ; la valeur " \
  "s'arrête au 127e caractère."
#define TX_HEADER_INDENTED \
  "l'en-tête « [%s] » commence par des espaces : le gardien n'y trouve pas " \
  "la section (ses clés sont lues avec la section du dessus), mais la " \
  "compte dans la liste des sections."
#define TX_HEADER_UNCLOSED "en-tête sans « ] » : le nom de section est « %s »."
#define TX_HEADER_TEXT_AFTER "le texte après « ] » est ignoré."
#define TX_HEADER_SPLIT \
  "le nom de section « %s » contient une espace, une tabulation ou une " \
  "virgule : le gardien le coupe en plusieurs noms."
#define TX_HEADER_DUPLICATE \
  "la section « %s » est déjà ouverte ligne %d : le gardien ne lit que la " \
  "première."
#define TX_SECTION_AFTER_USERS \
  "la section « %s » est placée après [Users] : le gardien la prend pour " \
  "un compte ; au premier essai de connexion, il affiche le message 9 et " \
  "arrête l'ordinateur."
#define TX_SECTION_CASE \
  "la section « %s » n'est pas « %s » : le gardien distingue majuscules et " \
  "minuscules."
#define TX_SECTION_MISSPELT \
  "section inconnue, ignorée par le gardien : %s " TX_ARROW " %s ?"
#define TX_SECTION_UNKNOWN "section « %s » inconnue du gardien, ignorée."
#define TX_NO_USERS \
  "pas de section [Users] : au premier essai de connexion, le gardien " \
  "affiche le message 8 et arrête l'ordinateur."
#define TX_NO_ACCOUNT_AFTER_USERS \
  "aucune section après [Users] : au premier essai de connexion, le " \
  "gardien affiche le message 8 et arrête l'ordinateur."

// Keys.
#define TX_KEY_OUTSIDE "ligne placée avant toute section : ignorée."
#define TX_KEY_IN_USERS "les clés de la section [Users] ne sont pas lues."
#define TX_KEY_CASE \
  "la clé « %s » n'est pas « %s » : le gardien distingue majuscules et " \
  "minuscules, et l'ignore."
#define TX_KEY_MISSPELT \
  "clé inconnue, ignorée par le gardien : %s " TX_ARROW " %s ?"
#define TX_KEY_UNKNOWN "clé « %s » inconnue du gardien, ignorée."
#define TX_KEY_DUPLICATE \
  "la clé « %s » est déjà donnée ligne %d : le gardien ne lit que la " \
  "première."
#define TX_KEY_NO_EQUALS \
  "ligne sans « = » : la clé « %s » n'a pas de valeur, et une autre ligne " \
  "de cette clé plus bas n'est pas lue."

// Values.
#define TX_INT_ABSENT \
  "%s absent de [Security] : le gardien prend la valeur par défaut %d."
#define TX_INT_EMPTY \
  "%s vide : le gardien lit 0, pas la valeur par défaut %d."
#define TX_INT_NOT_NUMBER \
  "« %s » n'est pas un nombre entier : pour %s, le gardien prend la valeur " \
  "par défaut %d."
#define TX_INT_HEX "« %s » est lu en hexadécimal : %d."
#define TX_INT_OCTAL \
  "« %s » commence par 0 et se lit en octal : %d, pas %ld."
#define TX_INT_TEXT_AFTER \
  "« %s » : le texte après le nombre est ignoré, le gardien lit %d."
#define TX_INT_16_BITS \
  "%s = %d est gardé comme %ld : le gardien n'en garde que 16 bits."
#define TX_ENDTIME_WRAPS \
  "EndTime = %d donne un compte à rebours de %u %s : le gardien garde " \
  "EndTime × 1000 sur 16 bits."
#define TX_ENDTIME_CAPPED \
  "EndTime = %d : le compte à rebours ne dure jamais plus de %d secondes."
#define TX_FORCE_CAPPED \
  "ForceTime = %d : le gardien force l'arrêt au plus tard %d secondes " \
  "après la demande d'arrêt."
#define TX_TESTS_NEGATIVE \
  "Tests = %d : le premier essai de connexion est refusé et l'ordinateur " \
  "s'arrête."
#define TX_FORLOG_ZERO \
  "TimeForLog = 0 : l'ordinateur s'arrête dès la première seconde, sans " \
  "laisser le temps de se connecter."
#define TX_FIRST_WORD_MISSING \
  "%s manque dans [%s] ou est vide : le gardien ne démarre pas."
#define TX_FIRST_WORD_CUT \
  "%s = « %s » : seul le premier mot est gardé, « %s »."
#define TX_LOGDATE_LONG \
  "LogDate « %s » dépasse %d caractères : le gardien le coupe."
#define TX_LOGDATE_FORM \
  "LogDate « %s » n'est pas de la forme jj/mm/aa que le gardien écrit : la " \
  "prochaine connexion compte comme un nouveau jour."
#define TX_LOGDATE_FUTURE \
  "LogDate « %s » est dans le futur : la prochaine connexion compte comme " \
  "un nouveau jour."

// Accounts.
#define TX_ALLOWED_ABSENT \
  "compte « %s » : pas de TimeAllowed, %d minutes par session par défaut."
#define TX_ALLOWED_NONE \
  "compte « %s » : TimeAllowed = %d, la session se termine dès la " \
  "connexion et l'ordinateur s'arrête."
#define TX_WARNING_AT_START \
  "compte « %s » : TimeWarning (%d) atteint TimeAllowed (%d), " \
  "l'avertissement vient dès le début de la session."
#define TX_PASSWORD_EMPTY \
  "compte « %s » : mot de passe vide, il suffit de taper le nom."
#define TX_PASSWORD_UNIVERSAL \
  "compte « %s » : son mot de passe est le mot de passe universel ; ce " \
  "compte ne peut jamais se connecter (le gardien se libère à la place)."
#define TX_ACCOUNT_CASE \
  "les comptes « %s » et « %s » ne diffèrent que par les majuscules : ce " \
  "sont deux comptes, et le nom se tape exactement."
#define TX_ACCOUNT_NOT_LISTED \
  "compte « %s » non lu : les noms de toutes les sections dépassent " \
  "ensemble %d caractères."
#define TX_ACCOUNT_BEYOND_16 \
  "compte « %s » non lu : le gardien ne lit que %d comptes."
#define TX_ACCOUNT_NO_SECTION \
  "compte « %s » : aucune section de ce nom que le gardien puisse lire ; " \
  "au premier essai de connexion, il affiche le message 9 et arrête " \
  "l'ordinateur."
#define TX_ACCOUNT_NO_PASSWORD \
  "compte « %s » : pas de Password ; au premier essai de connexion, le " \
  "gardien affiche le message 9 et arrête l'ordinateur."
#define TX_ACCOUNT_NO_LOGDATE \
  "compte « %s » : pas de LogDate (laissez « LogDate= » vide pour un " \
  "nouveau compte) ; au premier essai de connexion, le gardien affiche le " \
  "message 12 et arrête l'ordinateur."
#define TX_PER_SESSION \
  "TimeAllowed est une durée par session, comptée depuis la connexion : le " \
  "même jour, une nouvelle connexion reste possible tant que la dernière " \
  "session (TimeUsed) n'a pas atteint TimeAllowed."

// The folder and the writes.
#define TX_TEMP_LEFT \
  "un fichier __GUTMP__.tmp reste d'un enregistrement interrompu : le " \
  "gardien le réutilisera ; vous pouvez le supprimer."
#define TX_TEMP_LEFT_NO_FILE \
  "un fichier __GUTMP__.tmp reste d'un enregistrement interrompu : il " \
  "contient sans doute la dernière version du fichier ; renommez-le en " \
  "tolvek.ini."
#define TX_PATH_TOO_LONG_TO_SAVE \
  "le chemin du fichier temporaire __GUTMP__.tmp compterait %u " \
  "caractères, plus que les %d que le gardien accepte : chaque " \
  "enregistrement échoue et chaque connexion compte comme un nouveau jour."
#define TX_FILE_NOT_WRITABLE \
  "vous ne pouvez pas modifier ce fichier : le gardien, lancé avec les " \
  "mêmes droits, n'enregistrera pas le temps utilisé, et chaque connexion " \
  "comptera comme un nouveau jour."
#define TX_FOLDER_NOT_WRITABLE \
  "vous ne pouvez pas créer de fichier dans ce dossier : le gardien, lancé " \
  "avec les mêmes droits, n'enregistrera pas le temps utilisé (il écrit " \
  "__GUTMP__.tmp à côté du fichier)."

#endif
