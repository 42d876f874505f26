// The page's start: the session, the menu and the routes by location.hash.
import * as api from "./api.js";
import { showPage, h } from "./dom.js";
import { showSignIn } from "./signin.js";
import { showClasses } from "./classes.js";
import { showReport } from "./report.js";
import { showStudents } from "./students.js";
import { showQuestions } from "./questions.js";
import { showLesson, leaveLesson } from "./lesson.js";

let teacher = null;

const routes = [
  [/^#\/turmas$/, () => showClasses()],
  [/^#\/turma\/([^/]+)$/, (code) => showReport(code)],
  [/^#\/alunos\/([^/]+)$/, (code) => showStudents(code)],
  [/^#\/questoes$/, () => showQuestions()],
  [/^#\/aula\/([^/]+)$/, (code) => showLesson(code)],
];

function signedIn(session) {
  teacher = session;
  api.setCsrf(session.csrf);
  document.getElementById("nome-professor").textContent =
    `${session.nome} (${session.papel === "administrador" ? "administrador" : "professor"})`;
  document.getElementById("menu").hidden = false;
  if (!location.hash || location.hash === "#/entrar") location.hash = "#/turmas";
  else route();
}

function signedOut() {
  teacher = null;
  api.setCsrf("");
  leaveLesson();
  document.getElementById("menu").hidden = true;
  showSignIn(signedIn);
}

function markCurrentLink() {
  for (const link of document.querySelectorAll("#menu a")) {
    const here = location.hash.startsWith(link.getAttribute("href"));
    if (here) link.setAttribute("aria-current", "page");
    else link.removeAttribute("aria-current");
  }
}

function route() {
  if (!teacher) return;
  leaveLesson();
  markCurrentLink();
  for (const [pattern, show] of routes) {
    const match = location.hash.match(pattern);
    if (match) return show(...match.slice(1).map(decodeURIComponent));
  }
  showPage("Página não encontrada",
           h("p", {}, "Este endereço não existe. ", h("a", { href: "#/turmas" }, "Ver as turmas")));
}

async function start() {
  api.whenSignedOut(signedOut);
  // The skip link must not change location.hash: the hash is the page's route.
  document.querySelector(".pular").addEventListener("click", (event) => {
    event.preventDefault();
    document.getElementById("conteudo").focus();
  });
  window.addEventListener("hashchange", route);
  document.getElementById("sair").addEventListener("click", async () => {
    try { await api.remove("sessao"); } catch { /* the session ends here either way */ }
    location.hash = "#/entrar";
    signedOut();
  });
  try {
    signedIn(await api.get("sessao"));
  } catch {
    signedOut();
  }
}

start();
