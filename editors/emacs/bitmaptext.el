;;; bitmaptext.el --- Edit files of packed pictures as their text  -*- lexical-binding: t -*-

;; SPDX-License-Identifier: MIT
;; Keywords: data, files
;; Package-Requires: ((emacs "27.1"))

;;; Commentary:

;; A file of packed one-bit pictures (a font is many of them back to back) is visited as its
;; text, in which each picture is a header line of eight numbers and one line of "#" and "."
;; a row; saving packs the text back.  In your init file, with the names your pictures have:
;;
;;     (require 'bitmaptext)
;;     (bitmaptext-files "\\.bin\\'" "\\.font\\'")
;;
;; Reading runs "bitmaptext show" once for the whole file; saving runs "bitmaptext pack" on the
;; buffer's text, and the file is written only when the whole text packs.  A text that does
;; not pack is refused with the converter's diagnostic, which names the line: the file stays
;; as it was and the buffer keeps the text, modified.  A file that is not wholly pictures is
;; visited as its bytes, with a message that says where its pictures stop, and saved as they
;; are.  The files are found through `file-name-handler-alist', so that visiting, reverting,
;; `insert-file', `write-file' and `write-region' of these names all go through the converter;
;; a caller that binds `coding-system-for-read' or `coding-system-for-write' to
;; `no-conversion' (as `find-file-literally' does) gets the file's bytes as they are.

;;; Code:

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

(defconst bitmaptext-font-lock-keywords
  '(("^[ \t]*[-+]?[0-9].*" . 'bitmaptext-header)
    ("#+" . 'bitmaptext-set)
    ("\\.+" . 'bitmaptext-clear))
  "A header line first, so that what follows its numbers is not taken for pixels.")

;;;###autoload
(define-derived-mode bitmaptext-mode fundamental-mode "Pictures"
  "The text of a file of packed pictures: a header line and one line a row each."
  (setq-local font-lock-defaults '(bitmaptext-font-lock-keywords t))
  ;; A row is a line: folded, a wide picture would no longer read as one.
  (setq-local truncate-lines t))

;;;###autoload
(defun bitmaptext-files (&rest regexps)
  "Visit the files whose names match one of REGEXPS as pictures.
Each is a regular expression on the file's name, such as \"\\\\.bin\\\\='\"."
  (dolist (regexp regexps)
    (add-to-list 'file-name-handler-alist (cons regexp #'bitmaptext--handler)))
  (add-to-list 'magic-mode-alist (cons #'bitmaptext--text-p #'bitmaptext-mode))
  (add-hook 'after-change-major-mode-hook #'bitmaptext--settings))

(defun bitmaptext--text-p ()
  (eq bitmaptext--kind 'text))

(defun bitmaptext--settings ()
  "Keep the bytes of a file that is not wholly pictures as they are.
Run after each major mode, which may ask for a final newline."
  (when (eq bitmaptext--kind 'raw)
    (setq-local require-final-newline nil)))

(defun bitmaptext--handler (operation &rest args)
  "Run OPERATION on ARGS, reading and writing pictures through the converter."
  (let ((handler (pcase operation
                   ('insert-file-contents #'bitmaptext--insert-file-contents)
                   ('write-region #'bitmaptext--write-region)))
        (file (nth (if (eq operation 'write-region) 2 0) args)))
    (if (and handler (stringp file) (not (file-remote-p file)))
        (apply handler args)
      (bitmaptext--run-real-handler operation args))))

(defun bitmaptext--run-real-handler (operation args)
  (let ((inhibit-file-name-handlers
         (cons #'bitmaptext--handler
               (and (eq inhibit-file-name-operation operation)
                    inhibit-file-name-handlers)))
        (inhibit-file-name-operation operation))
    (apply operation args)))

(defun bitmaptext--no-conversion-p (coding-system)
  (memq coding-system '(no-conversion binary)))

(defun bitmaptext--run (args destination &optional start end)
  "Run the converter on ARGS, its output into DESTINATION.
With START and END, the text between them is its standard input.  Give its exit
status (nil when it cannot be run) and its diagnostic."
  (let ((errors (make-temp-file "bitmaptext")))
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
      (delete-file errors))))

(defun bitmaptext--insert-file-contents (file &optional visit beg end replace)
  (barf-if-buffer-read-only)
  (setq file (expand-file-name file))
  (if (or beg end (bitmaptext--no-conversion-p coding-system-for-read)
          (not (file-exists-p file)))
      ;; Part of the file, its bytes asked for, or a new file (whose error is the real one).
      (progn
        (when visit
          (setq bitmaptext--kind (if (file-exists-p file) 'raw 'text)))
        (bitmaptext--run-real-handler 'insert-file-contents
                                      (list file visit beg end replace)))
    (bitmaptext--show file visit replace)))

(defun bitmaptext--show (file visit replace)
  "Insert the text of FILE's pictures, or its bytes if it is not wholly pictures."
  (when replace
    (delete-region (point-min) (point-max)))
  (let* ((start (point))
         (outcome (let ((coding-system-for-read 'utf-8-unix)
                        ;; No lock on the file for an insertion it is visited by.
                        (buffer-file-name (if visit nil buffer-file-name)))
                    (bitmaptext--run (list "show" (file-local-name file)) t)))
         (status (car outcome))
         (why (cadr outcome))
         (size (- (point) start)))
    (unless (eq status 0)
      (delete-region start (point))
      (setq size 0))
    (goto-char start)
    (pcase status
      (0 (when visit
           (bitmaptext--visited file 'text 'utf-8-unix)))
      (1 (message "%s; %s as it is" why (if visit "opened" "inserted"))
         (let ((coding-system-for-read 'no-conversion))
           (setq size (cadr (bitmaptext--run-real-handler 'insert-file-contents
                                                          (list file visit)))))
         (when visit
           (bitmaptext--visited file 'raw 'no-conversion)))
      (_ (unless visit
           (error "%s; not inserted" why))
         (message "%s; not opened" why)
         (bitmaptext--visited file 'unread 'no-conversion)))
    (list file size)))

(defun bitmaptext--visited (file kind coding-system)
  "Visit FILE: the buffer holds KIND of it, unmodified.
What there is to undo, `insert-file-contents' leaves as for any visit."
  (setq buffer-file-name file)
  (set-visited-file-modtime)
  (set-buffer-modified-p nil)
  (setq buffer-file-coding-system coding-system)
  (setq bitmaptext--kind kind))

(defun bitmaptext--pack-message (message file first-line)
  "MESSAGE, the converter's refusal of a text on its standard input, for FILE.
The text starts at line FIRST-LINE of the buffer: the lines named are the
buffer's."
  (let ((message (replace-regexp-in-string
                  "\\`bitmaptext: standard input: "
                  (format "bitmaptext: %s: " (abbreviate-file-name file)) message t t)))
    (replace-regexp-in-string
     "\\<line \\([0-9]+\\)"
     (lambda (match)
       (format "line %d" (+ (string-to-number (substring match 5)) first-line -1)))
     message t t)))

(defun bitmaptext--write-region (start end file &optional append visit lockname mustbenew)
  ;; A save through a scratch file (`file-precious-flag') writes FILE with VISIT the file's
  ;; name: the handler is VISIT's, and so is the name in messages.
  (setq file (expand-file-name file))
  (let ((name (if (stringp visit) (expand-file-name visit) file))
        (kind (cond ((bitmaptext--no-conversion-p coding-system-for-write) 'raw)
                    (bitmaptext--kind)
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
FIRST-LINE."
  (let ((source (current-buffer)))
    (if (eq kind 'raw)
        (with-current-buffer out
          (set-buffer-multibyte (buffer-local-value 'enable-multibyte-characters source))
          (insert-buffer-substring source from to))
      (with-current-buffer out
        (set-buffer-multibyte nil))
      (let* ((coding-system-for-write 'utf-8-unix)
             (coding-system-for-read 'no-conversion)
             (outcome (bitmaptext--run '("pack") out from to)))
        (unless (eq (car outcome) 0)
          (error "%s; not written"
                 (bitmaptext--pack-message (cadr outcome) file first-line)))))))

(defun bitmaptext--bytes (file)
  (with-temp-buffer
    (set-buffer-multibyte nil)
    (let ((coding-system-for-read 'no-conversion))
      (bitmaptext--run-real-handler 'insert-file-contents (list file)))
    (buffer-string)))

(defun bitmaptext--replace (file append lockname mustbenew)
  "Write the current buffer's bytes into FILE in place, or append them.
In place, the file's links, owner and permissions stay.  A write that fails
puts back what FILE held."
  (let ((existed (file-exists-p file))
        (before (and (file-readable-p file) (file-regular-p file) (bitmaptext--bytes file)))
        (modified (file-attribute-modification-time (file-attributes file)))
        (coding-system-for-write 'no-conversion))
    (condition-case failure
        (bitmaptext--run-real-handler 'write-region
                                      (list nil nil file append 'dont lockname mustbenew))
      (file-error
       (error "bitmaptext: cannot write %s: %s; %s" (abbreviate-file-name file)
              (error-message-string failure)
              (condition-case failure
                  (progn
                    (cond ((not existed) (delete-file file))
                          ((not (equal (bitmaptext--bytes file) before))
                           (bitmaptext--put-back file before modified)))
                    "the file is as it was")
                (error (format "the file may be damaged: %s"
                               (error-message-string failure)))))))))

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
