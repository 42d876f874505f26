// The question banks per subject: import a bank file (JSON or GIFT), each question's share of
// right answers, and the players' reports of faulty questions.
import * as api from "./api.js";
import { h, showPage, field, messageArea, formatDate } from "./dom.js";

function ignoredList(ignored) {
  if (!ignored.length) return null;
  return h("div", { class: "cartao aviso", id: "ignoradas" },
    h("h3", {}, `${ignored.length} questão(ões) não importada(s)`),
    h("ul", {}, ignored.map((q) => h("li", {}, `Linha ${q.linha}: ${q.motivo}`))));
}

function reportItem(report, onHandled) {
  const item = h("li", { class: report.resolvido ? "resolvido" : "" },
    h("span", {}, `${formatDate(report.quando)} · ${report.quem}: `),
    h("q", {}, report.nota || "(sem comentário)"), " ");
  if (report.resolvido) item.append(h("span", { class: "selo" }, "Resolvido"));
  else item.append(h("button", { type: "button", class: "secundario",
    "aria-label": `Marcar como resolvido o relato de ${report.quem}`,
    onclick: () => onHandled(report) }, "Marcar como resolvido"));
  return item;
}

function questionsTable(questions, onHandled) {
  if (!questions.length) return h("p", {}, "Esta matéria ainda não tem questões.");
  return h("table", { class: "tabela questoes", id: "questoes" },
    h("caption", {}, `${questions.length} questão(ões)`),
    h("thead", {}, h("tr", {}, h("th", { scope: "col" }, "Questão"),
      h("th", { scope: "col", class: "numero" }, "Respostas"),
      h("th", { scope: "col", class: "numero" }, "Certas"),
      h("th", { scope: "col", class: "numero" }, "Acerto"),
      h("th", { scope: "col" }, "Relatos de problema"))),
    h("tbody", {}, questions.map((q) => h("tr", { "data-id": q.id },
      h("th", { scope: "row" }, q.texto),
      h("td", { class: "numero" }, q.respostas),
      h("td", { class: "numero" }, q.certas),
      h("td", { class: "numero" }, q.respostas ? `${q.percentual}%` : "—"),
      h("td", {}, q.relatos.length ? h("ul", { class: "relatos" }, q.relatos.map((r) => reportItem(r, onHandled)))
                                   : "nenhum")))));
}

export async function showQuestions() {
  const message = messageArea();
  const main = showPage("Questões", message);
  const subjectList = h("select", { name: "materia-ver" });
  const listing = h("div");
  const importResult = h("div");

  const showSubject = async () => {
    if (!subjectList.value) { listing.replaceChildren(); return; }
    try {
      const questions = await api.get(`questoes?materia=${encodeURIComponent(subjectList.value)}`);
      listing.replaceChildren(questionsTable(questions, markHandled));
    } catch (error) {
      message.show(error.message, "erro");
    }
  };

  const markHandled = async (report) => {
    try {
      await api.post(`relatos/${report.id}/resolvido`);
      message.show("Relato marcado como resolvido.", "ok");
      await showSubject();
    } catch (error) {
      message.show(error.message, "erro");
    }
  };

  const loadSubjects = async (chosen) => {
    const subjects = await api.get("materias");
    subjectList.replaceChildren(...subjects.map((s) =>
      h("option", { value: s.nome }, `${s.nome} (${s.questoes} questões)`)));
    if (chosen && subjects.some((s) => s.nome === chosen)) subjectList.value = chosen;
    names.replaceChildren(...subjects.map((s) => h("option", { value: s.nome })));
    await showSubject();
  };

  // The import of a bank file.
  const format = h("select", { name: "formato" }, h("option", { value: "gift" }, "GIFT (Moodle e outras plataformas)"),
                   h("option", { value: "json" }, "JSON do servidor Zelkora"));
  const names = h("datalist", { id: "materias-existentes" });
  const subject = h("input", { name: "materia", list: "materias-existentes", autocomplete: "off" });
  const file = h("input", { type: "file", name: "banco", accept: ".gift,.txt,.json" });
  const importForm = h("form", { class: "cartao" },
    h("h2", {}, "Importar um banco de questões"),
    h("div", { class: "linha" }, field("Formato", format),
      field("Matéria", subject, "Para GIFT: a matéria das questões (nova ou existente)."), names),
    field("Arquivo", file, "Só questões de múltipla escolha e de verdadeiro ou falso são importadas; as outras são listadas."),
    h("button", { type: "submit" }, "Importar banco"));
  importForm.addEventListener("submit", async (event) => {
    event.preventDefault();
    if (!file.files.length) { message.show("Escolha o arquivo do banco.", "erro"); file.focus(); return; }
    if (format.value === "gift" && !subject.value.trim()) {
      message.show("Escreva a matéria das questões.", "erro"); subject.focus(); return;
    }
    try {
      const text = await file.files[0].text();
      const reply = await api.post("questoes/importar",
        { formato: format.value, materia: subject.value.trim(), texto: text });
      importResult.replaceChildren(ignoredList(reply.ignoradas) || "");
      message.show(`${reply.importadas} questão(ões) importada(s).`, "ok");
      const chosen = subject.value.trim();
      importForm.reset();
      await loadSubjects(chosen);
    } catch (error) {
      importResult.replaceChildren();
      message.show(error.line ? `Linha ${error.line}: ${error.message} Nada foi importado.`
                              : error.message, "erro");
    }
  });

  subjectList.addEventListener("change", showSubject);
  main.append(importForm, importResult,
    h("section", { "aria-labelledby": "titulo-bancos" },
      h("h2", { id: "titulo-bancos" }, "Bancos por matéria"),
      field("Matéria", subjectList), listing));
  try {
    await loadSubjects();
  } catch (error) {
    message.show(error.message, "erro");
  }
}
