;;; bitmaptext.el --- Edit files of packed pictures as their text  -*- lexical-binding: t -*-

;; SPDX-License-Identifier: MIT
;; Copyright (c) 2026 The bitmaptext authors
;; Author: bitmaptext developers <bitmaptext@example.org>
;; Version: 1.6.0
;; Keywords: data, files
;; Package-Requires: ((emacs "28.1"))

;;; Commentary:

;; A file of packed one-bit pictures (a font is many of them back to back) is visited as its
;; text, in which each picture is a header line of eight numbers and one line of "#" and "."
;; a row; saving packs the text back.  In your init file, with the names your pictures have:
;;
;;     (require 'bitmaptext)
;;     (bitmaptext-files "\\.bin\\'" "\\.font\\'")
;;
;; Reading runs "bitmaptext show" once for the whole file; saving runs "bitmaptext pack
;; --strict" on the buffer's text, and the file is written only when the whole text packs.
;; A text that does not pack is refused with the converter's diagnostic, which names the
;; line (and the column, counted in bytes from 1, as the converter counts it); point moves
;; there, the file stays as it was and the buffer keeps the text, modified.  The save is
;; strict where a lenient pack would change the drawing: a row character other than "#" and
;; ".", a row longer than its picture, a header line of other than eight numbers and a merge
;; conflict marker are refused.  A file that is not wholly pictures is visited as its bytes,
;; with a message that says where its pictures stop, and saved as they are; one that git left
;; with conflict markers in the text of its pictures (or of its font) is visited as that
;; text, and saves once the markers are resolved.
;;
;; The files are found through `file-name-handler-alist', so that visiting, reverting,
;; `insert-file', `write-file' and `write-region' of these names all go through the
;; converter; a caller that binds `coding-system-for-read' or `coding-system-for-write' to
;; `no-conversion' (as `find-file-literally' does) gets the file's bytes as they are.
;;
;; What Emacs does for a text file, it does for a file of pictures:
;; - revert, re-visit and `auto-revert-mode' replace only the text that changed, as for a
;;   text file: no question about the file having changed on disk, point kept, and only
;;   the change in the undo list;
;; - `auto-save-visited-mode' saves a buffer of pictures whose text packs, and leaves one
;;   that does not modified, with a message, until it changes again; other buffers are saved
;;   as ever;
;; - a revert reads the file as a visit does: a file read as its bytes while it was cut
;;   short is its text again once it is wholly pictures; bytes never get a final newline;
;; - `diff-buffer-with-file' (and "d" at the save prompt), `ediff-files', `vc-ediff' and
;;   C-x v ~ show the texts (a revision "font.bin.~HEAD~" is visited as pictures), and
;;   leave no copies behind; `vc-diff' (C-x v =) under git does with the README's recipe
;;   for git and, in your init file, (setq vc-git-diff-switches '("--textconv")), since
;;   vc-git asks git for a diff that applies no "textconv" otherwise; every other program
;;   given the file (`process-file', `call-process') reads its bytes;
;; - a buffer of pictures renamed (Dired's R, `set-visited-file-name') onto a file of
;;   pictures is saved packed; `write-file' into a new file writes the text;
;; - a unibyte buffer (an archive's member, in `archive-mode') is written as its bytes;
;; - set pixels are highlighted (in inverse video), a screen at a time, however wide the
;;   rows;
;; - a FIFO or a device is visited as Emacs visits it, without the converter.
;; Left out: a picture file on a remote host is visited as Emacs visits it, as its bytes; and
;; the lines of an `auto-save-mode' file are the text, which `recover-file' reads back as the
;; text.

;;; Code:

(require 'subr-x)

(defgroup bitmaptext nil
  "Files of packed one-bit pictures edited as their text."
  :group 'data)

(defcustom bitmaptext-program "bitmaptext"
  "The converter between files of packed pictures and their text."
  :type 'string)

(defface bitmaptext-set '((t :inverse-video t))
  "Set pixels: solid blocks, so that a picture reads as one.")

(defface bitmaptext-clear '((t :inherit shadow))
  "Clear pixels.")

(defface bitmaptext-header '((t :inherit font-lock-keyword-face))
  "A picture's header line of eight numbers.")

(defvar-local bitmaptext--kind nil
  "What the buffer holds of its file of pictures.
`text': the pictures as text; `raw': the file's bytes, as it is not wholly
pictures; `unread': nothing, as the converter could not read the file, and the
empty buffer must never be written over it.  Nil in other buffers.")
(put 'bitmaptext--kind 'permanent-local t)

(defvar-local bitmaptext--refused-tick nil
  "The `buffer-modified-tick' when an automatic save found the text not to pack.")

(defvar bitmaptext--move-point t
  "Non-nil: a refused save moves point to the line and column it names.")

(defvar bitmaptext--regexps nil
  "The regular expressions of `bitmaptext-files'.")

(defconst bitmaptext--revision "\\.~[^/]+~\\'"
  "How the name of a revision (vc) or a numbered backup of a file ends.")

(defconst bitmaptext--header-line "[ \t]*[-+]?[0-9]"
  "How a header line starts, as against a row of pixels.")

(defconst bitmaptext-font-lock-keywords
  '((bitmaptext--fontify))
  "The pixels and header lines, in one pass over the text to show.")

(defvar bitmaptext--for-display nil
  "Non-nil while redisplay asks for faces: only the columns shown need them.")

;; Redisplay asks for the faces of whole chunks of text, but a window shows only some columns
;; of rows thousands of pixels wide: the faces go on those columns (and as many again on each
;; side, to scroll into), and the text is done again when a window shows others.
(defvar-local bitmaptext--columns nil
  "The columns (FROM . TO) of each line that redisplay has had faces put on.
Nil: none yet.")

(defun bitmaptext--columns-needed (window)
  "The columns (FROM . TO) of each line that WINDOW needs faces on.
They are those it shows, with room to scroll into."
  (let ((from (window-hscroll window))
        (width (window-body-width window)))
    (cons (max 0 (- from width 64)) (+ from width width 64))))

(defun bitmaptext--columns-shown ()
  "The columns (FROM . TO) that the windows on the buffer need faces on."
  (let ((needed (mapcar #'bitmaptext--columns-needed (get-buffer-window-list nil nil t))))
    (if needed
        (cons (apply #'min (mapcar #'car needed)) (apply #'max (mapcar #'cdr needed)))
      '(0 . 64))))

(defun bitmaptext--fontify (limit)
  "Give the text from point to LIMIT its faces; match nothing.
A run of set pixels gets `bitmaptext-set', a row's other characters
`bitmaptext-clear', and a header line `bitmaptext-header'.  For redisplay,
only the columns that the windows show are done (`bitmaptext--columns'),
and a window scrolled beyond them has the text done again
\(`bitmaptext--scrolled')."
  (let ((case-fold-search nil)
        (columns (and bitmaptext--for-display
                      (or bitmaptext--columns
                          (setq bitmaptext--columns (bitmaptext--columns-shown))))))
    (while (< (point) limit)
      (let* ((start (line-beginning-position))
             (end (min limit (line-end-position)))
             (from (if columns (max (point) (min end (+ start (car columns)))) (point)))
             (stop (if columns (min end (+ start (cdr columns))) end)))
        (when (< from stop)
          (goto-char from)
          (if (save-excursion (forward-line 0) (looking-at-p bitmaptext--header-line))
              (put-text-property (point) stop 'face 'bitmaptext-header)
            (put-text-property (point) stop 'face 'bitmaptext-clear)
            (while (progn (skip-chars-forward "^#" stop) (< (point) stop))
              (let ((run (point)))
                (skip-chars-forward "#" stop)
                (put-text-property run (point) 'face 'bitmaptext-set)))))
        (goto-char end)
        (unless (eobp) (forward-char 1)))))
  nil)

(defun bitmaptext--jit-lock-function (start)
  "`jit-lock-function' from START, for the columns shown."
  (let ((bitmaptext--for-display t))
    (jit-lock-function start)))

(defun bitmaptext--scrolled (window)
  "Redo the text before WINDOW is redisplayed, if it is to show columns not done."
  (when (and bitmaptext--columns
             (let ((from (window-hscroll window)))
               (or (< from (car bitmaptext--columns))
                   (> (+ from (window-body-width window)) (cdr bitmaptext--columns)))))
    (setq bitmaptext--columns (bitmaptext--columns-shown))
    (jit-lock-refontify)))

(defun bitmaptext--for-display ()
  "Have redisplay ask for the faces of the columns shown only.
Run when `font-lock-mode' turns on or off."
  (when (memq #'jit-lock-function fontification-functions)
    (remove-hook 'fontification-functions #'jit-lock-function t)
    (add-hook 'fontification-functions #'bitmaptext--jit-lock-function nil t)
    (add-hook 'pre-redisplay-functions #'bitmaptext--scrolled nil t)))

(defun bitmaptext--extend-after-change (beg end _old-len)
  "After a change from BEG to END, refontify the whole lines it touched.
A digit typed at the start of a row makes it a header line."
  (save-excursion
    (cons (progn (goto-char beg) (line-beginning-position))
          (progn (goto-char end) (line-beginning-position 2)))))

;;;###autoload
(define-derived-mode bitmaptext-mode fundamental-mode "Pictures"
  "The text of a file of packed pictures: a header line and one line a row each."
  (setq-local font-lock-defaults '(bitmaptext-font-lock-keywords t))
  ;; A chunk's faces depend on its own characters and its line's start alone.
  (setq-local font-lock-extend-region-functions nil)
  (setq-local font-lock-extend-after-change-region-function
              #'bitmaptext--extend-after-change)
  (add-hook 'font-lock-mode-hook #'bitmaptext--for-display nil t)
  ;; A row is a line: folded, a wide picture would no longer read as one.
  (setq-local truncate-lines t)
  ;; The text is ASCII: no reordering to look for along a wide row.
  (setq-local bidi-paragraph-direction 'left-to-right)
  (setq-local bidi-inhibit-bpa t))

;;;###autoload
(defun bitmaptext-files (&rest regexps)
  "Visit the files whose names match one of REGEXPS as pictures.
Each is a regular expression on the file's name, such as \"\\\\.bin\\\\='\".
The revisions and numbered backups of those files (\"font.bin.~HEAD~\") are
visited as pictures too."
  (dolist (regexp regexps)
    (add-to-list 'bitmaptext--regexps regexp)
    (add-to-list 'file-name-handler-alist (cons regexp #'bitmaptext--handler)))
  (add-to-list 'file-name-handler-alist (cons bitmaptext--revision #'bitmaptext--handler))
  (add-to-list 'magic-mode-alist (cons #'bitmaptext--text-p #'bitmaptext-mode))
  (add-hook 'after-change-major-mode-hook #'bitmaptext--settings)
  (add-hook 'before-save-hook #'bitmaptext--keep-packing)
  (advice-add 'diff-file-local-copy :before-until #'bitmaptext--text-copy)
  (advice-add 'ediff-filename-magic-p :before-until #'bitmaptext--handled-p)
  (add-hook 'auto-save-visited-mode-hook #'bitmaptext--auto-save-visited-timer)
  (bitmaptext--auto-save-visited-timer))

(defun bitmaptext--text-p ()
  "Say whether the buffer is the text of pictures."
  (eq bitmaptext--kind 'text))

(defun bitmaptext--handled-p (file)
  "Whether FILE is read and written as pictures."
  (and (stringp file)
       (let ((case-fold-search nil)
             (name (if (string-match bitmaptext--revision file)
                       (substring file 0 (match-beginning 0))
                     file)))
         (seq-some (lambda (regexp) (string-match-p regexp name)) bitmaptext--regexps))))

(defun bitmaptext--text-copy (file-or-buffer)
  "For `diff-file-local-copy': a temporary file of FILE-OR-BUFFER's text.
Nil for a buffer, or for a file not of pictures or not wholly pictures; diff
deletes the copy once done.  Other callers of `file-local-copy' get the bytes."
  (when (and (stringp file-or-buffer) (bitmaptext--handled-p file-or-buffer))
    (bitmaptext--file-text-copy (expand-file-name file-or-buffer))))

(defun bitmaptext--keep-packing ()
  "Before a save: keep packing a buffer of pictures renamed to another name.
That is so where the file it is saved into holds pictures (it was renamed, by
Dired or `set-visited-file-name'): its name is taken as one of pictures for
the rest of the session.  Into a new file or one of text, the text is saved."
  (when (and (eq bitmaptext--kind 'text) buffer-file-name
             (not (eq (find-file-name-handler buffer-file-name 'write-region)
                      #'bitmaptext--handler))
             (file-regular-p buffer-file-name)
             (eq 0 (car (bitmaptext--run (list "show" (file-local-name buffer-file-name))
                                         nil))))
    (add-to-list 'bitmaptext--regexps
                 (concat "\\`" (regexp-quote (expand-file-name buffer-file-name)) "\\'"))
    (add-to-list 'file-name-handler-alist
                 (cons (car bitmaptext--regexps) #'bitmaptext--handler))))

(defun bitmaptext--settings ()
  "Settings that outlast a change of major mode.
Keep the bytes of a file that is not wholly pictures as they are, and leave a
buffer of pictures to `bitmaptext--auto-save-visited'.  Run after each major
mode, which may ask for a final newline."
  (pcase bitmaptext--kind
    ('raw (setq-local require-final-newline nil))
    ((or 'text 'unread) (setq-local auto-save-visited-mode nil))))

;;; Automatic saves

(defvar bitmaptext--auto-save-timer nil
  "The idle timer that saves buffers of pictures for `auto-save-visited-mode'.")

(defun bitmaptext--auto-save-visited-timer ()
  "Start or stop saving pictures as `auto-save-visited-mode' is turned on or off.
The mode's own saves skip a buffer of pictures (its local value of the mode
is nil), since a text that does not pack would stop them with an error."
  (when bitmaptext--auto-save-timer
    (cancel-timer bitmaptext--auto-save-timer))
  (setq bitmaptext--auto-save-timer
        (and (bound-and-true-p auto-save-visited-mode)
             (run-with-idle-timer auto-save-visited-interval :repeat
                                  #'bitmaptext--auto-save-visited))))

(defun bitmaptext--auto-save-visited ()
  "Save the modified buffers of pictures whose text packs.
One that does not pack stays modified, with the reason as a message, and is
not packed again until it changes."
  (when (default-value 'auto-save-visited-mode)
    (dolist (buffer (buffer-list))
      (with-current-buffer buffer
        (when (and (eq bitmaptext--kind 'text) buffer-file-name (buffer-modified-p)
                   (not (eql bitmaptext--refused-tick (buffer-modified-tick))))
          (condition-case failure
              (let ((bitmaptext--move-point nil))
                (save-buffer))
            (error
             (setq bitmaptext--refused-tick (buffer-modified-tick))
             (message "%s" (error-message-string failure)))))))))

;;; The file operations

(put 'bitmaptext--handler 'operations '(insert-file-contents write-region))

(defun bitmaptext--handler (operation &rest args)
  "Run OPERATION on ARGS, reading and writing pictures through the converter."
  (let ((handler (pcase operation
                   ('insert-file-contents #'bitmaptext--insert-file-contents)
                   ('write-region #'bitmaptext--write-region)))
        (file (nth (if (eq operation 'write-region) 2 0) args)))
    (if (and handler (stringp file) (not (file-remote-p file))
             ;; A revision's name is taken for the files of pictures only.
             (or (not (string-match-p bitmaptext--revision file))
                 (bitmaptext--handled-p file)))
        (apply handler args)
      (bitmaptext--run-real-handler operation args))))

(defun bitmaptext--run-real-handler (operation args)
  "Run OPERATION on ARGS as Emacs would without this library."
  (let ((inhibit-file-name-handlers
         (cons #'bitmaptext--handler
               (and (eq inhibit-file-name-operation operation)
                    inhibit-file-name-handlers)))
        (inhibit-file-name-operation operation))
    (apply operation args)))

(defun bitmaptext--no-conversion-p (coding-system)
  "Whether CODING-SYSTEM asks for the file's bytes."
  (memq coding-system '(no-conversion binary)))

(defun bitmaptext--run (args destination &optional start end)
  "Run the converter on ARGS, its output into DESTINATION.
With START and END, the text between them is its standard input.  Give its exit
status (nil when it cannot be run) and its diagnostic."
  (let ((errors (condition-case failure
                    (make-temp-file "bitmaptext")
                  (file-error
                   (format "bitmaptext: cannot make a temporary file in %s: %s"
                           (abbreviate-file-name temporary-file-directory)
                           (or (nth 2 failure) (error-message-string failure)))))))
    (if (not (file-name-absolute-p errors))
        (list nil errors)
      (unwind-protect
          (condition-case failure
              (let ((status
                     (if start
                         (apply #'call-process-region start end bitmaptext-program nil
                                (list destination errors) nil args)
                       (apply #'call-process bitmaptext-program nil
                              (list destination errors) nil args))))
                (list status
                      (with-temp-buffer
                        (bitmaptext--run-real-handler 'insert-file-contents (list errors))
                        (string-trim (buffer-string)))))
            ;; No converter to run, or no room for the text that `call-process-region'
            ;; hands it through a temporary file.
            (file-error (list nil (format "bitmaptext: %s" (error-message-string failure)))))
        (delete-file errors)))))

(defun bitmaptext--insert-file-contents (file &optional visit beg end replace)
  "Insert FILE's pictures as text, as `insert-file-contents' does a text.
VISIT and REPLACE are as for `insert-file-contents'.  With BEG or END, or
the bytes asked for, insert FILE's bytes."
  (barf-if-buffer-read-only)
  (setq file (expand-file-name file))
  (if (or beg end (bitmaptext--no-conversion-p coding-system-for-read)
          (not (file-regular-p file)))
      ;; Part of the file, its bytes asked for, or no regular file: a new file (whose error
      ;; is the real one), or a FIFO or device, which Emacs visits as a new file and which
      ;; must be read once at most.
      (progn
        (when visit
          (setq bitmaptext--kind
                (if (and (file-exists-p file)
                         (or beg end (bitmaptext--no-conversion-p coding-system-for-read)))
                    'raw
                  'text)))
        (bitmaptext--run-real-handler 'insert-file-contents
                                      (list file visit beg end replace)))
    (bitmaptext--show file visit replace)))

(defun bitmaptext--show (file visit replace)
  "Insert the text of FILE's pictures, or its bytes if it is not wholly pictures.
VISIT and REPLACE are as for `insert-file-contents'.  The text is made apart,
so that a quit leaves the buffer as it was."
  (let ((text (generate-new-buffer " *bitmaptext-show*" t))
        size)
    (unwind-protect
        (let* ((outcome (with-current-buffer text
                          (let ((coding-system-for-read 'utf-8-unix))
                            (bitmaptext--run (list "show" (file-local-name file)) t))))
               (status (car outcome))
               (why (cadr outcome)))
          (when (and (eq status 1) (bitmaptext--conflict-text-p file))
            ;; The file's own text is shown.
            (with-current-buffer text
              (erase-buffer)
              (let ((coding-system-for-read 'utf-8-unix))
                (bitmaptext--run-real-handler 'insert-file-contents (list file))))
            (message "bitmaptext: %s: merge conflict markers in its text; %s"
                     (abbreviate-file-name file)
                     (if visit "opened as text" "inserted as text"))
            (setq status 0))
          (pcase status
            (0 (setq size (bitmaptext--take text visit replace))
               (when visit
                 (bitmaptext--visited file 'text 'utf-8-unix)))
            (1 (message "%s; %s as it is" why (if visit "opened" "inserted"))
               (let ((coding-system-for-read 'no-conversion))
                 (setq size (cadr (bitmaptext--run-real-handler
                                   'insert-file-contents (list file visit nil nil replace)))))
               (when visit
                 ;; The bytes were not asked for: a revert (or `desktop-read') reads the
                 ;; file anew, as pictures once it is wholly pictures.
                 (setq buffer-file-coding-system-explicit nil)
                 (bitmaptext--visited file 'raw 'no-conversion)))
            (_ (unless visit
                 (error "%s; not inserted" why))
               (message "%s; not opened" why)
               (with-current-buffer text (erase-buffer))
               (setq size (bitmaptext--take text visit replace))
               (bitmaptext--visited file 'unread 'no-conversion))))
      (kill-buffer text))
    (list file size)))

(defun bitmaptext--conflict-text-p (file)
  "Whether FILE is the text of pictures or of a font, with merge conflict markers.
The converter says so: \"bitmaptext pack\" ends with status 3."
  (eq 3 (car (bitmaptext--run (list "pack" "--strict" (file-local-name file)) nil))))

(defun bitmaptext--take (source visit replace)
  "Insert the text of the buffer SOURCE at point, and give its length.
With REPLACE, it takes the place of the accessible text, and only what differs
is changed, as `insert-file-contents' does: the text around stays, with point
and markers in it, and the undo list holds only the change.  For a VISIT, the
file is neither locked nor asked about."
  (let ((buffer-file-name (if visit nil buffer-file-name))
        (case-fold-search nil))
    (if (not replace)
        (save-excursion
          (insert-buffer-substring source)
          (with-current-buffer source (buffer-size)))
      (let* ((min (point-min))
             (max (point-max))
             (source-max (with-current-buffer source (point-max)))
             (differs (compare-buffer-substrings nil min max source 1 source-max))
             (head (if (= differs 0) (- max min) (1- (abs differs))))
             (tail (bitmaptext--common-tail source (min (- max min head) (- source-max 1 head)))))
        (unless (= differs 0)
          (save-excursion
            (goto-char (+ min head))
            (delete-region (point) (- max tail))
            (insert-buffer-substring source (+ 1 head) (- source-max tail))))
        (- source-max 1 head tail)))))

(defun bitmaptext--common-tail (source limit)
  "How many characters, LIMIT at most, the ends of the buffer and SOURCE share.
Blocks twice as long each time are compared from the end, then the block that
differs is halved: the time goes with the length shared, not the whole text."
  (let ((end (point-max))
        (source-end (with-current-buffer source (point-max)))
        (same 0)
        (step 64))
    (let ((same-p (lambda (length)
                    ;; Only the part not yet known to be the same is compared.
                    (= 0 (compare-buffer-substrings nil (- end length) (- end same)
                                                    source (- source-end length)
                                                    (- source-end same))))))
      (while (and (< same limit) (funcall same-p (min limit (+ same step))))
        (setq same (min limit (+ same step))
              step (* 2 step)))
      (while (and (< same limit) (> step 1))
        (setq step (/ step 2))
        (when (and (<= (+ same step) limit) (funcall same-p (+ same step)))
          (setq same (+ same step)))))
    same))

(defun bitmaptext--visited (file kind coding-system)
  "Visit FILE: the buffer is KIND of it, unmodified, in CODING-SYSTEM.
What there is to undo, `insert-file-contents' leaves as for any visit."
  (setq buffer-file-name file)
  (set-visited-file-modtime)
  (set-buffer-modified-p nil)
  (setq buffer-file-coding-system coding-system)
  (setq bitmaptext--kind kind)
  ;; Bytes are saved as they are; a revert that keeps the mode runs no mode hook.
  (if (eq kind 'raw)
      (setq-local require-final-newline nil)
    (kill-local-variable 'require-final-newline)))

(defun bitmaptext--file-text-copy (file)
  "A temporary file holding the text of FILE's pictures, for a diff of texts.
Nil when it is not wholly pictures or cannot be read."
  (when (and (file-regular-p file)
             (not (bitmaptext--no-conversion-p coding-system-for-read)))
    (with-temp-buffer
      (let ((coding-system-for-read 'utf-8-unix))
        (when (eq (car (bitmaptext--run (list "show" (file-local-name file)) t)) 0)
          (let ((copy (make-temp-file "bitmaptext-" nil ".txt"))
                (coding-system-for-write 'utf-8-unix))
            (bitmaptext--run-real-handler 'write-region (list nil nil copy nil 'silent))
            copy))))))

;;; Writing

(defun bitmaptext--pack-message (message file first-line)
  "MESSAGE, the converter's refusal of a text on its standard input, for FILE.
The text starts at line FIRST-LINE of the buffer.  The place
\"<stdin>:LINE:COLUMN:\" it starts with becomes FILE's and the buffer's line,
a place that `compilation-mode' and `next-error' go to."
  (if (string-match "\\`<stdin>:\\([0-9]+\\)" message)
      (replace-match (format "%s:%d" (abbreviate-file-name file)
                             (+ (string-to-number (match-string 1 message)) first-line -1))
                     t t message)
    message))

(defun bitmaptext--refused-position (message from)
  "Where the text from FROM has the line and column that MESSAGE names.
The column counts bytes of UTF-8 from 1, as the converter does.  Nil when
MESSAGE names no line."
  (when (string-match "\\`<stdin>:\\([0-9]+\\)\\(?::\\([0-9]+\\)\\)?: " message)
    (let ((line (string-to-number (match-string 1 message)))
          (column (and (match-beginning 2) (string-to-number (match-string 2 message)))))
      (save-excursion
        (goto-char from)
        (forward-line (1- line))
        (when column
          (let* ((bytes (encode-coding-string
                         (buffer-substring-no-properties (point) (line-end-position))
                         'utf-8-unix t))
                 (before (substring bytes 0 (min (length bytes) (1- column)))))
            (forward-char (length (decode-coding-string before 'utf-8-unix t)))))
        (point)))))

(defun bitmaptext--write-region (start end file &optional append visit lockname mustbenew)
  "Write the text from START to END into FILE packed, as `write-region' does.
APPEND, VISIT, LOCKNAME and MUSTBENEW are as for `write-region'."
  ;; A save through a scratch file (`file-precious-flag') writes FILE with VISIT the file's
  ;; name: the handler is VISIT's, and so is the name in messages.
  (setq file (expand-file-name file))
  (let ((name (if (stringp visit) (expand-file-name visit) file))
        (kind (cond ((bitmaptext--no-conversion-p coding-system-for-write) 'raw)
                    (bitmaptext--kind)
                    ;; Bytes: a unibyte buffer or string (an archive's member), or a buffer
                    ;; to be written without conversion (vc's revisions).
                    ((if (stringp start) (not (multibyte-string-p start))
                       (not enable-multibyte-characters))
                     'raw)
                    ((and (null coding-system-for-write)
                          (bitmaptext--no-conversion-p buffer-file-coding-system))
                     'raw)
                    (t 'text))))
    (when (eq kind 'unread)
      (error "bitmaptext: %s was not read, so it is not written over; visit it again"
             (abbreviate-file-name name)))
    (let ((out (generate-new-buffer " *bitmaptext*" t)))
      (unwind-protect
          (progn
            (save-restriction
              (widen)
              (if (stringp start)
                  (with-temp-buffer
                    (insert start)
                    (bitmaptext--bytes-to-write out kind (point-min) (point-max) name 1))
                (let ((from (or start (point-min))))
                  (bitmaptext--bytes-to-write out kind from (or end (point-max)) name
                                              (line-number-at-pos from)))))
            (with-current-buffer out
              (bitmaptext--replace file append lockname mustbenew)))
        (kill-buffer out)))
    (cond ((eq visit t)
           (setq buffer-file-name file)
           (set-visited-file-modtime)
           (set-buffer-modified-p nil))
          ((stringp visit)
           (setq buffer-file-name visit)
           (let ((buffer-file-name file))
             (set-visited-file-modtime))
           (set-buffer-modified-p nil)))
    (when (or (eq visit t) (null visit) (stringp visit))
      (message "Wrote %s" name))
    ;; What the buffer's text was written in, for `basic-save-buffer' to keep.
    (setq last-coding-system-used (if (eq kind 'text) 'utf-8-unix 'no-conversion))
    nil))

(defun bitmaptext--bytes-to-write (out kind from to file first-line)
  "Put into the buffer OUT what the text from FROM to TO is written as.
That is its packed pictures for KIND `text', the text as it is for `raw'.  A
text that does not pack is refused, naming FILE and the line, counted from
FIRST-LINE, and point moves there."
  (let ((source (current-buffer)))
    (if (eq kind 'raw)
        (with-current-buffer out
          (set-buffer-multibyte (buffer-local-value 'enable-multibyte-characters source))
          (insert-buffer-substring source from to))
      (with-current-buffer out
        (set-buffer-multibyte nil))
      (let* ((coding-system-for-write 'utf-8-unix)
             (coding-system-for-read 'no-conversion)
             (outcome (bitmaptext--run '("pack" "--strict") out from to)))
        (unless (eq (car outcome) 0)
          (let ((where (and bitmaptext--move-point
                            (bitmaptext--refused-position (cadr outcome) from))))
            (when (and where (/= where (point)))
              (push-mark nil t)
              (goto-char where)))
          (error "%s; not written"
                 (bitmaptext--pack-message (cadr outcome) file first-line)))))))

(defun bitmaptext--bytes (file)
  "FILE's bytes, as a unibyte string."
  (with-temp-buffer
    (set-buffer-multibyte nil)
    (let ((coding-system-for-read 'no-conversion))
      (bitmaptext--run-real-handler 'insert-file-contents (list file)))
    (buffer-string)))

(defun bitmaptext--replace (file append lockname mustbenew)
  "Write the current buffer's bytes into FILE in place, or append them.
In place, the file's links, owner and permissions stay.  A write that fails
puts back what FILE held, when it is a regular file; APPEND, LOCKNAME and
MUSTBENEW are as for `write-region'."
  (let* ((existed (file-exists-p file))
         (regular (file-regular-p file))
         (before (and regular (file-readable-p file) (bitmaptext--bytes file)))
         (modified (file-attribute-modification-time (file-attributes file)))
         (coding-system-for-write 'no-conversion))
    (condition-case failure
        (bitmaptext--run-real-handler 'write-region
                                      (list nil nil file append 'dont lockname mustbenew))
      (file-error
       (let ((outcome
              (condition-case failure
                  (cond ((not existed) (delete-file file) "the file is as it was")
                        ;; A device or FIFO: there is nothing to read back, and reading a
                        ;; device such as /dev/full would not end.
                        ((not regular) "not written")
                        ((not (equal (bitmaptext--bytes file) before))
                         (bitmaptext--put-back file before modified)
                         "the file is as it was")
                        (t "the file is as it was"))
                (error (format "the file may be damaged: %s"
                               (error-message-string failure))))))
         (error "%s" (format "bitmaptext: cannot write %s: %s; %s" (abbreviate-file-name file)
                             (error-message-string failure) outcome)))))))

(defun bitmaptext--put-back (file bytes modified)
  "Write BYTES into FILE, as it held them when it was last MODIFIED.
A buffer that visited it then still does: it is not told that the file changed."
  (let* ((visiting (find-buffer-visiting file))
         (current (and visiting
                       (equal (with-current-buffer visiting (visited-file-modtime))
                              modified))))
    (with-temp-buffer
      (set-buffer-multibyte nil)
      (insert bytes)
      (when current
        (with-current-buffer visiting (clear-visited-file-modtime)))
      (bitmaptext--run-real-handler 'write-region (list nil nil file nil 'dont)))
    (when current
      (with-current-buffer visiting (set-visited-file-modtime)))))

(provide 'bitmaptext)

;;; bitmaptext.el ends here
