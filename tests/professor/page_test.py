#!/usr/bin/python3
"""The teacher's page in headless Chromium against a reference server with the demo school.

    page_test.py SERVER CLIENT SHOTS_DIR

A student's account is refused; the teacher signs in, sees the class's figures as the server's
`report class --csv` gives them, sorts them, exports the CSV, adds a student, imports a GIFT
bank found afterwards by the server's `report questions`, and runs a live lesson with a scripted
game client of a student: invited, present on the page, bonus seen, sent home at the finish.
Screenshots of each page (1366x768) land in SHOTS_DIR. Everything started is stopped, also on
failure."""
import csv
import io
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import traceback

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions as ready
from selenium.webdriver.support.ui import Select, WebDriverWait

HERE = os.path.dirname(os.path.abspath(__file__))
CLASS = "TURMA6A"
TEACHER = ("professora@escola.demo", "professora123")
STUDENT = ("aluno01", "aluno123")


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)
    print("ok:", message)


class Run:
    """What the test started, stopped in reverse order whatever happens."""

    def __init__(self, server, client, shots):
        self.server, self.client, self.shots = server, client, shots
        self.data = tempfile.mkdtemp(prefix="professor_page_")
        self.processes, self.driver = [], None

    def stop(self):
        if self.driver:
            try:
                self.driver.quit()
            except Exception as error:  # the browser may be gone already
                print("browser stop:", error)
            self.driver = None
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.processes = []
        shutil.rmtree(self.data, ignore_errors=True)

    def server_command(self, *words):
        # Bytes decoded by hand: the CSV's CRLF line ends stay as the server wrote them.
        result = subprocess.run([self.server, *words, "--db", self.db], capture_output=True,
                                timeout=60)
        if result.returncode != 0:
            raise Failure(f"zelkora-server {' '.join(words)}: {result.stderr.decode().strip()}")
        return result.stdout.decode()

    def seed(self):
        self.db = os.path.join(self.data, "server.db")
        self.server_command("seed", "--demo")
        # A few answers, so that the class's figures are not all zero.
        db = sqlite3.connect(self.db)
        ids = dict(db.execute("SELECT username, id FROM users"))
        questions = dict(db.execute(
            "SELECT s.name, group_concat(q.id) FROM questions q JOIN subjects s ON s.id = q.subject_id "
            "GROUP BY s.name"))
        first = lambda subject, n: [int(i) for i in questions[subject].split(",")[:n]]
        math, portuguese, science = first("Matemática", 3), first("Português", 2), first("Ciências", 1)
        answers = [(ids["aluno01"], math[0], 10), (ids["aluno01"], math[1], 10), (ids["aluno01"], math[2], 0),
                   (ids["aluno01"], portuguese[0], 0), (ids["aluno02"], science[0], 10),
                   (ids["aluno02"], portuguese[1], 5)]
        db.executemany("INSERT INTO answers(user_id, question_id, score) VALUES (?, ?, ?)", answers)
        db.execute("INSERT INTO question_reports(user_id, question_id, note) VALUES (?, ?, ?)",
                   (ids["aluno03"], math[0], "A resposta certa não está entre as opções"))
        db.commit()
        self.reported_question = math[0]
        self.student_id = ids["aluno08"]

    def serve(self):
        process = subprocess.Popen([self.server, "serve", "--port", "0", "--host", "127.0.0.1",
                                    "--db", self.db], stdout=subprocess.PIPE, text=True)
        self.processes.append(process)
        line = process.stdout.readline()
        match = re.search(r"http://127\.0\.0\.1:(\d+)/api/v03/", line)
        if not match:
            raise Failure(f"the server did not say where it listens: {line!r}")
        self.api = match.group(0)
        self.page = f"http://127.0.0.1:{match.group(1)}/professor/"

    def browser(self):
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for argument in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage",
                         "--window-size=1366,768", "--lang=pt-BR", "--no-first-run",
                         f"--user-data-dir={os.path.join(self.data, 'chromium')}"):
            options.add_argument(argument)
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        self.viewport(1366, 768)
        self.wait = WebDriverWait(self.driver, 15)

    def viewport(self, width, height):
        """The page's own area, without the browser's frame."""
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})

    # Page helpers.
    def find(self, selector):
        return self.wait.until(ready.visibility_of_element_located((By.CSS_SELECTOR, selector)))

    def wait_text(self, selector, text, seconds=15):
        try:
            WebDriverWait(self.driver, seconds).until(
                ready.text_to_be_present_in_element((By.CSS_SELECTOR, selector), text))
        except TimeoutException:
            shown = self.driver.find_elements(By.CSS_SELECTOR, selector)
            raise Failure(f"{selector} never showed {text!r}; it shows "
                          f"{[e.text for e in shown]!r}") from None

    def open(self, hash_route):
        self.driver.get(self.page + hash_route)

    def sign_in(self, login, password):
        self.open("#/entrar")
        for selector, text in (("#login", login), ("#senha", password)):
            field = self.find(selector)
            field.clear()
            field.send_keys(text)
        field.submit()

    def shot(self, name):
        self.driver.save_screenshot(os.path.join(self.shots, f"professor_{name}.png"))

    def message(self):
        return self.find("main .mensagem")


def student_refused(run):
    run.sign_in(*STUDENT)
    run.wait_text("main .mensagem", "Esta página é só para professores.")
    check(not run.find_menu_shown(), "a student's account cannot sign in on the page")


def figures_of_page(run):
    subjects = [e.text for e in run.driver.find_elements(By.CSS_SELECTOR, "#relatorio th.materia")]
    rows = {}
    for row in run.driver.find_elements(By.CSS_SELECTOR, "#relatorio tbody tr"):
        cells = [c.text for c in row.find_elements(By.CSS_SELECTOR, "th, td")]
        pairs = cells[3:3 + 2 * len(subjects)]
        rows[row.get_attribute("data-usuario")] = {
            "nome": cells[0], "poder": cells[1], "nivel": cells[2],
            "materias": {s: (pairs[2 * i], pairs[2 * i + 1]) for i, s in enumerate(subjects)},
            "ativo": cells[-1] != "nunca"}
    return rows


def figures_of_server(run):
    table = list(csv.reader(io.StringIO(run.server_command("report", "class", "--class", CLASS,
                                                           "--csv"))))
    header, rows = table[0], {}
    subjects = [h[:-len(" certas")] for h in header if h.endswith(" certas")]
    for cells in table[1:]:
        by = dict(zip(header, cells))
        rows[by["Usuário"]] = {
            "nome": by["Aluno"], "poder": by["Poder mágico"], "nivel": by["Nível"],
            "materias": {s: (by[f"{s} certas"], by[f"{s} erradas"]) for s in subjects},
            "ativo": by["Última atividade"] not in ("", "nunca")}
    return rows


def class_report(run):
    run.find("a[href='#/turmas']").click()
    run.wait_text("main table caption", "turma(s)")
    check(CLASS in run.find("main table").text, "the teacher's classes list 6º Ano A with its code")
    run.shot("turmas")
    run.find(f"a[href='#/turma/{CLASS}']").click()
    run.find("#relatorio tbody tr")
    page, server = figures_of_page(run), figures_of_server(run)
    check(len(server) >= 5, f"the server reports {len(server)} students of {CLASS}")
    check(page == server, "the page shows every student's figures exactly as the server reports them")
    check(page["aluno01"]["materias"]["Matemática"] != ("0", "0"), "the seeded answers are counted")
    check(len(run.driver.find_elements(By.CSS_SELECTOR, "svg.grafico rect.barra")) >= 3,
          "the chart draws a bar for each subject with answers")
    run.shot("turma")

    power = lambda: [int(r.find_elements(By.CSS_SELECTOR, "td")[0].text)
                     for r in run.driver.find_elements(By.CSS_SELECTOR, "#relatorio tbody tr")]
    sort = run.find("button[aria-label='Ordenar por Poder mágico']")
    sort.click()
    check(power() == sorted(power(), reverse=True) and power() != sorted(power()),
          "a click on Poder mágico sorts the strongest first")
    sort.send_keys("\n")
    check(power() == sorted(power()), "Enter on it again sorts the other way")

    link = run.find("a[download]").get_attribute("href")
    exported = run.driver.execute_async_script(
        "fetch(arguments[0]).then(r => r.text()).then(arguments[1], e => arguments[1]('erro: ' + e))",
        link)
    expected = run.server_command("report", "class", "--class", CLASS, "--csv")
    check(exported == expected, "Exportar CSV gives the server's CSV" +
          ("" if exported == expected else f": {exported[:300]!r} against {expected[:300]!r}"))

    run.viewport(800, 1280)
    run.shot("turma_tablet")
    run.viewport(1366, 768)


def students(run):
    run.open(f"#/alunos/{CLASS}")
    run.find("#alunos")
    name = run.find("input[name='nome']")
    name.send_keys("Lívia Teste Navegador")
    name.submit()
    run.wait_text("main .mensagem", "foi adicionado à turma")
    shown = run.find(".senhas").text
    check("livia" in shown.lower() and re.search(r"[A-Za-z0-9]{8}", shown),
          "an added student's made password is shown once")
    members = run.server_command("user", "list", "--class", CLASS, "--csv")
    check("Lívia Teste Navegador" in members, "the added student is a member on the server")
    run.shot("alunos")

    def import_file(name, text):
        path = os.path.join(run.data, name)
        with open(path, "w", encoding="utf-8") as file:
            file.write(text)
        upload = run.find("input[name='arquivo']")
        upload.send_keys(path)
        upload.submit()

    import_file("bad.csv", "nome,usuário,e-mail,senha\nOtávio Novo,otavio.novo,,\nBeto Novo,b,,\n")
    run.wait_text("main .mensagem", "Linha 3")
    members = run.server_command("user", "list", "--class", CLASS, "--csv")
    check("Otávio Novo" not in members, "a CSV with a bad row names its line and imports nothing")
    import_file("good.csv", "Otávio Novo\nBeatriz Nova\n")
    run.wait_text("main .mensagem", "2 aluno(s) importado(s)")
    shown = run.find(".senhas").text
    check("Otávio Novo" in shown and "Beatriz Nova" in shown, "the imported students' passwords are shown")


def questions(run, bank):
    run.open("#/questoes")
    Select(run.find("select[name='formato']")).select_by_value("gift")
    run.find("input[name='materia']").send_keys("Astronomia")
    upload = run.find("input[name='banco']")
    upload.send_keys(bank)
    upload.submit()
    run.wait_text("main .mensagem", "2 questão(ões) importada(s)")
    check(len(run.driver.find_elements(By.CSS_SELECTOR, "#ignoradas li")) == 1,
          "the short-answer question is listed as not imported")
    listed = run.server_command("report", "questions", "--subject", "Astronomia", "--csv")
    rows = list(csv.reader(io.StringIO(listed)))[1:]
    check(len(rows) == 2 and all(r[1] == "Astronomia" for r in rows),
          "the game's subjects hold Astronomia with the two imported questions")
    run.wait_text("select[name='materia-ver']", "Astronomia (2 questões)")
    run.shot("questoes")

    Select(run.find("select[name='materia-ver']")).select_by_value("Matemática")
    run.wait_text(f"#questoes tr[data-id='{run.reported_question}']", "não está entre as opções")
    run.find(f"#questoes tr[data-id='{run.reported_question}'] .relatos button").click()
    run.wait_text(f"#questoes tr[data-id='{run.reported_question}']", "Resolvido")
    handled = sqlite3.connect(run.db).execute("SELECT resolved FROM question_reports").fetchall()
    check(handled == [(1,)], "a player's report is marked handled on the server")
    run.shot("relatos")


def live_lesson(run):
    run.open(f"#/aula/{CLASS}")
    run.find("#iniciar").click()
    run.wait_text("#estado-aula", "Aula em andamento")
    client_log = open(os.path.join(run.data, "client.log"), "w")
    work = os.path.join(run.data, "client_work")
    os.makedirs(work)
    client = subprocess.Popen([run.client, "--headless", "--data", os.path.join(run.data, "client"),
                               "--api", run.api, "--script", os.path.join(HERE, "lesson_student.txt")],
                              cwd=work, stdout=client_log, stderr=subprocess.STDOUT)
    run.processes.append(client)

    def client_reached(file, seconds):
        deadline = time.monotonic() + seconds
        while not os.path.exists(os.path.join(work, file)):
            if client.poll() is not None or time.monotonic() > deadline:
                client_log.flush()
                raise Failure(f"the student never reached {file}:\n" +
                              open(client_log.name).read()[-3000:])
            time.sleep(0.2)

    client_reached("student_in.png", 90)
    # Entering the lesson's page, the game fetches the class's list, which the server takes as
    # the student's presence.
    run.wait_text("#presentes", "Heitor", 20)
    check(True, "the student who joined appears as present on the page")
    run.shot("aula")
    Select(run.find("#bonus-aluno")).select_by_value(str(run.student_id))
    amount = run.find("#bonus-valor")
    amount.clear()
    amount.send_keys("15")
    amount.submit()
    run.wait_text("main .mensagem", "Bônus de 15")
    client_reached("student_bonus.png", 60)
    check(True, "the student sees the page's bonus in the game")
    run.find("#encerrar").click()
    run.wait.until(ready.alert_is_present()).accept()
    run.wait_text("#estado-aula", "Nenhuma aula em andamento")
    try:
        code = client.wait(60)
    except subprocess.TimeoutExpired:
        raise Failure("the student's client did not end after the lesson finished") from None
    client_log.close()
    output = open(client_log.name).read()
    check(code == 0 and "script finished" in output,
          "the finish sends the student home" + ("" if code == 0 else ":\n" + output[-3000:]))


def main():
    server, client, shots = sys.argv[1:4]
    os.makedirs(shots, exist_ok=True)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("stopped from outside"))
    run = Run(server, client, shots)
    run.find_menu_shown = lambda: run.driver.find_element(By.ID, "menu").is_displayed()
    try:
        run.seed()
        run.serve()
        run.browser()
        run.open("")
        run.find("#login")
        run.shot("entrar")
        student_refused(run)
        run.sign_in(*TEACHER)
        run.wait_text("#nome-professor", "Helena")
        class_report(run)
        students(run)
        questions(run, os.path.join(HERE, "small_bank.gift"))
        live_lesson(run)
        # Script errors and refusals by the Content-Security-Policy; the refused requests
        # the test provokes (401, 403, 400) are the network's and expected.
        errors = [e["message"] for e in run.driver.get_log("browser")
                  if e["level"] == "SEVERE" and e.get("source") != "network"]
        check(errors == [], "no script error and no refusal by the security policy" +
              ("" if not errors else f": {errors}"))
    except Failure as failure:
        print("FAIL:", failure)
        return 1
    except Exception:  # a browser or process error: the same failure, with its trace
        print("FAIL:", traceback.format_exc())
        return 1
    finally:
        run.stop()
    print("professor page passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
